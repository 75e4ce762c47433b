// A 64-bit fingerprint of a file's bytes (XXH64, seed 0): what the undo
// journal keeps of a message file before and after its rewrite, so that an
// undo can tell whether anything has touched either since. Taken of every
// byte a run rewrites, so it must cost far less than reading them: XXH64
// runs at many bytes per cycle where FNV-1a takes a multiply per byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

class ContentHash {
 public:
  // Adds bytes; the hash of a whole is that of its pieces added in order.
  void Add(std::string_view bytes);
  std::uint64_t value() const;

 private:
  static constexpr std::size_t kStripe = 32;  // four lanes of 8 bytes
  void Consume(const unsigned char* stripe);
  // Consumes the whole stripes at `data`, moving it and `size` past them.
  void ConsumeStripes(const unsigned char*& data, std::size_t& size);

  std::array<std::uint64_t, 4> lanes_ = StartLanes();
  std::array<unsigned char, kStripe> pending_{};  // bytes short of a stripe
  std::size_t pendingSize_ = 0;
  std::uint64_t totalSize_ = 0;

  static std::array<std::uint64_t, 4> StartLanes();
};

std::uint64_t HashOf(std::string_view bytes);

// 16 lower-case hexadecimal digits, and back; nullopt for anything else.
std::string HashText(std::uint64_t hash);
std::optional<std::uint64_t> ParseHashText(std::string_view text);

}  // namespace vantrel
