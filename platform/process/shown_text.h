// Every line the program writes for people (standard output and error, the
// log) goes through ShownLine, and a dry run's report text through
// ShownReportText: the host's code page 437 bytes made readable for the
// reader's character set, control bytes shown as `\xNN`
// (support/readable_text.h). The character set is the locale's (LC_ALL,
// LC_CTYPE, LANG on POSIX; the console's code page on Windows), decided once
// at the first call, whether the output is a terminal, a pipe or a file.
// Screens are drawn as they are, never through here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/readable_text.h"

namespace vantrel {

std::string ShownLine(std::string_view line);
std::string ShownReportText(std::string_view text);

// The reader's character set, decided once.
ReaderCharset LocaleCharset();
// The character set a locale name gives ("en_GB.UTF-8", "C.utf8",
// "de_DE.ISO-8859-1", "C"): UTF-8, code page 437 or another.
ReaderCharset CharsetOfLocaleName(std::string_view name);

// A fixed character set for tests; std::nullopt decides it again.
void FixLocaleCharsetForTesting(std::optional<ReaderCharset> charset);

// The system's side (shown_text_posix.cpp, shown_text_win32.cpp).
ReaderCharset SystemLocaleCharset();

}  // namespace vantrel
