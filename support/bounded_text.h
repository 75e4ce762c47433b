// A text field with a fixed capacity: whatever is assigned keeps only its
// first Capacity bytes. The capacity is declared once, next to the field,
// and this class is the one place where values are cut.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

template <std::size_t Capacity>
class BoundedText {
 public:
  static constexpr std::size_t kCapacity = Capacity;

  BoundedText() = default;
  BoundedText(std::string_view text) { Assign(text); }  // NOLINT: implicit by design
  BoundedText(const char* text) { Assign(text); }       // NOLINT
  BoundedText(const std::string& text) { Assign(text); }  // NOLINT

  BoundedText& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  BoundedText& operator=(const char* text) { return *this = std::string_view(text); }
  BoundedText& operator=(const std::string& text) { return *this = std::string_view(text); }

  const std::string& str() const { return value_; }
  operator const std::string&() const { return value_; }  // NOLINT
  operator std::string_view() const { return value_; }    // NOLINT
  std::size_t size() const { return value_.size(); }
  bool empty() const { return value_.empty(); }

  friend bool operator==(const BoundedText& a, std::string_view b) { return a.value_ == b; }
  // Exact matches for literals and strings, which would otherwise convert
  // equally well to std::string_view and to BoundedText.
  friend bool operator==(const BoundedText& a, const char* b) { return a.value_ == b; }
  friend bool operator==(const BoundedText& a, const std::string& b) { return a.value_ == b; }
  friend bool operator==(const BoundedText& a, const BoundedText& b) {
    return a.value_ == b.value_;
  }
  friend std::string operator+(const BoundedText& a, std::string_view b) {
    std::string r = a.value_;
    r.append(b);
    return r;
  }
  friend std::string operator+(std::string_view a, const BoundedText& b) {
    std::string r(a);
    r.append(b.value_);
    return r;
  }
  friend std::string operator+(const std::string& a, const BoundedText& b) {
    return std::string_view(a) + b;
  }
  friend std::string operator+(const char* a, const BoundedText& b) {
    return std::string_view(a) + b;
  }

 private:
  void Assign(std::string_view text) { value_.assign(text.substr(0, Capacity)); }

  std::string value_;
};

}  // namespace vantrel
