// The bytes of a line made readable, one byte at a time (so a text may be
// converted in pieces).
#include "support/readable_text.h"

#include <cstdint>

#include "support/code_page_437.h"

namespace vantrel {

namespace {

void AppendEscaped(std::uint8_t byte, std::string& out) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

// The control test must come first: Cp437ToUtf8 has glyphs for codes below 32 and 127, which would
// otherwise be shown instead of escaped. Byte 132 is converted for kUtf8, kept for kCodePage437
// and becomes `\x84` for kOther.
void AppendReadable(std::uint8_t byte, ReaderCharset charset, std::string& out) {
  const bool control =
      byte < 32 || byte == 127 || (charset == ReaderCharset::kOther && byte >= 128 && byte < 160);
  if (control) {
    AppendEscaped(byte, out);
  } else if (byte >= 128 && charset == ReaderCharset::kUtf8) {
    out += Cp437ToUtf8(byte);
  } else {
    out += static_cast<char>(byte);
  }
}

std::string Readable(std::string_view text, ReaderCharset charset, bool keepLayout) {
  std::string out;
  // A first guess only: an escaped byte takes four characters.
  out.reserve(text.size());
  for (const char c : text) {
    // Tested here because AppendReadable would escape both. A CR is not among them and shows as
    // `\x0D`.
    if (keepLayout && (c == '\t' || c == '\n')) {
      out += c;
    } else {
      AppendReadable(static_cast<std::uint8_t>(c), charset, out);
    }
  }
  return out;
}

}  // namespace

// An LF inside the line is escaped too, so one line cannot become two.
std::string ReadableLine(std::string_view line, ReaderCharset charset) {
  return Readable(line, charset, false);
}

std::string ReadableReportText(std::string_view text, ReaderCharset charset) {
  return Readable(text, charset, true);
}

}  // namespace vantrel
