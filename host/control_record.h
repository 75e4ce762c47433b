// One 128-byte record of the host's message control file MESSAGE.CTL:
// which message it is, who it is from and to, its subject and flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/files/record_file.h"

namespace vantrel {

struct ControlRecord {
  static constexpr std::size_t kFieldWidth = 31;
  static constexpr std::size_t kFirstNameOffset = 3;
  static constexpr std::size_t kSecondNameOffset = 34;
  static constexpr std::size_t kSubjectOffset = 65;
  static constexpr std::size_t kFlagsOffset = 119;

  RecordBytes bytes{};

  std::uint8_t firstByte() const { return bytes[0]; }
  // Unsigned 16-bit, low byte first.
  std::uint16_t messageNumber() const {
    return static_cast<std::uint16_t>(bytes[1] | (bytes[2] << 8));
  }
  std::uint8_t flags() const { return bytes[kFlagsOffset]; }
  // A 31-byte character field taken whole, NULs and all.
  std::string_view Field(std::size_t offset) const {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()) + offset, kFieldWidth);
  }
  std::span<char> MutableField(std::size_t offset) {
    return std::span<char>(reinterpret_cast<char*>(bytes.data()) + offset, kFieldWidth);
  }
};

}  // namespace vantrel
