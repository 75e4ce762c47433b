// Text routines on byte strings (code page 437, never decoded).
//
// A text is at most 255 bytes: every text argument is taken as its first 255
// bytes and every result is cut to 255 bytes. Positions count from 1; a
// position result of 0 means "no such position". A word is a run of bytes
// other than the blank (32); only the blank separates words. Apart from
// TextToChars, which fills a record field, these are pure functions that
// allocate nothing beyond their result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vantrel {

inline constexpr std::size_t kTextCapacity = 255;

// The first 255 bytes of a line: the part that counts for any test on it.
inline std::string_view TestedPart(std::string_view line) {
  return line.substr(0, kTextCapacity);
}

// a..z become A..Z; every other byte, 128 to 255 included, stays.
std::string UpperCase(std::string_view text);
// Removes the run of `ch` at the beginning (mode L/l), end (T/t) or both
// ends (B/b); any other mode returns the text unchanged.
std::string Strip(std::string_view text, char mode, char ch);
// The text without the blanks at both ends.
inline std::string TrimBlanks(std::string_view text) { return Strip(text, 'B', ' '); }
std::string LeftChars(std::string_view text, int n);
std::string RightChars(std::string_view text, int n);
std::string MidChars(std::string_view text, int start, int count);
int PosFrom(std::string_view text, std::string_view pattern, int start);
int SkipChar(std::string_view text, int start, char ch);
int FindChar(std::string_view text, int start, char ch);
int SkipCharBack(std::string_view text, int start, char ch);
int WordStart(std::string_view text, int n);
std::string WordAt(std::string_view text, int n);
int WordCount(std::string_view text);
std::string Centre(std::string_view text, int width, char leftFill, char rightFill);
// The bytes before the first NUL; a field without any NUL gives "".
std::string CharsToText(std::string_view field);
// Writes the text and one NUL from the field's first byte on; the bytes
// after the NUL keep their values. The caller makes sure text.size() + 1
// bytes fit: a text that does not fit is cut so that its NUL stays inside.
void TextToChars(std::string_view text, std::span<char> field);
std::string ZeroPad3(std::string_view text);

// A number read from a text: leading blanks, an optional sign, then decimal
// digits to the end of the text, within -32768..32767. Anything else
// ("14 ", "1e3", "", out of range) reads as 0.
std::int16_t ReadSignedNumber(std::string_view text);

}  // namespace vantrel
