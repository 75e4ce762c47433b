// A text of at most N bytes kept inline (its length in the first byte), for
// arrays that are looked up once per conference line: an entry is one piece
// of memory, with no heap string behind it to wait for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantrel {

template <std::size_t N>
struct ShortText {
  static_assert(N < 256);
  std::uint8_t size = 0;
  char bytes[N] = {};

  ShortText() = default;
  explicit ShortText(std::string_view text) {
    size = static_cast<std::uint8_t>(text.copy(bytes, N));
  }
  std::string_view view() const { return std::string_view(bytes, size); }
};

}  // namespace vantrel
