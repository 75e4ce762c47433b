// Code page 437, the character set of the host's DOS files, as Unicode: the
// status screen draws its cells with it, and lines for people are written
// with it where the locale is UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

// The UTF-8 form of a code page 437 character as the PC shows it (codes
// 0 to 31 and 127 as their glyphs, 0 as a blank).
std::string Cp437ToUtf8(std::uint8_t character);

}  // namespace vantrel
