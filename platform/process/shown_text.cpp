// Lines for people in the locale's character set: the choice made once, and
// the names of the character sets a locale may carry.
#include "platform/process/shown_text.h"

#include <cctype>

namespace vantrel {

namespace {

std::optional<ReaderCharset>& Decided() {
  static std::optional<ReaderCharset> charset;
  return charset;
}

}  // namespace

ReaderCharset LocaleCharset() {
  if (!Decided()) Decided() = SystemLocaleCharset();
  return *Decided();
}

void FixLocaleCharsetForTesting(std::optional<ReaderCharset> charset) { Decided() = charset; }

std::string ShownLine(std::string_view line) { return ReadableLine(line, LocaleCharset()); }

std::string ShownReportText(std::string_view text) {
  return ReadableReportText(text, LocaleCharset());
}

ReaderCharset CharsetOfLocaleName(std::string_view name) {
  // language_TERRITORY.CODESET@modifier: the code set, in any case, with or
  // without its dashes and underscores.
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return ReaderCharset::kOther;
  std::string_view codeset = name.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::string plain;
  for (const char c : codeset) {
    if (c != '-' && c != '_')
      plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (plain == "utf8") return ReaderCharset::kUtf8;
  if (plain == "cp437" || plain == "ibm437") return ReaderCharset::kCodePage437;
  return ReaderCharset::kOther;
}

}  // namespace vantrel
