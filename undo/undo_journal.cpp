// Writing and reading the undo journal's lines (see undo_journal.h).
#include "undo/undo_journal.h"

#include <optional>

#include "host/control_record.h"
#include "support/content_hash.h"
#include "support/decimal_digits.h"

namespace vantrel {

namespace {

// The first form's lines have seven fields; the second adds four that
// tell where the report's section lies. Both are read.
constexpr std::string_view kFirstHeader = "VANTREL UNDO JOURNAL 1";
// JournalHeader writes this form only. The header does not decide how the lines below it are read:
// EntryOf goes by each line's own field count.
constexpr std::string_view kHeader = "VANTREL UNDO JOURNAL 2";
constexpr std::size_t kFirstFormFields = 7;
constexpr std::size_t kFields = 11;
constexpr char kDigits[] = "0123456789abcdef";

// Bytes as two lower-case hexadecimal digits each, and back.
std::string HexOf(std::string_view bytes) {
  std::string hex;
  for (const char c : bytes) {
    // A negative char would give a negative index into kDigits. Byte 0xE9 gives 14 and 9, hence
    // "e9".
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

// Takes lower case only, as HexOf writes it; -1 stands for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> BytesOfHex(std::string_view hex) {
  // An even count keeps hex[i + 1] in range below.
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high << 4 | low);
  }
  return bytes;
}

template <typename Number>
std::optional<Number> NumberOf(std::string_view text) {
  // Twenty digits are enough for the largest 64-bit value, 18446744073709551615.
  if (text.size() > 20) return std::nullopt;
  return DecimalValue<Number>(text);
}

// A file name the journal may hold: one plain name, nothing that leads out
// of its directory.
bool IsPlainName(std::string_view name) {
  // The explicit length 4 keeps the NUL in the set; without it the literal would end before it.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

// Splits at each single blank, so "A  B" gives three words, the middle one empty, and a doubled
// blank spoils the field count. An empty line gives one empty word.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  for (;;) {
    const std::size_t blank = line.find(' ', start);
    words.push_back(line.substr(start, blank - start));
    if (blank == std::string_view::npos) return words;
    start = blank + 1;
  }
}

// Fields 8 to 11 of a line of the second form.
std::optional<JournalledReport::Sections> SectionsOf(const std::vector<std::string_view>& words) {
  const auto oldStart = NumberOf<std::uint64_t>(words[7]);
  const auto oldLength = NumberOf<std::uint64_t>(words[8]);
  const auto newLength = NumberOf<std::uint64_t>(words[9]);
  const auto newHash = ParseHashText(words[10]);
  if (!oldStart || !oldLength || !newLength || !newHash) return std::nullopt;
  return JournalledReport::Sections{*oldStart, *oldLength, *newLength, *newHash};
}

std::optional<JournalledReport> EntryOf(std::string_view line) {
  const std::vector<std::string_view> words = Words(line);
  // Checked before any word is indexed: SectionsOf relies on there being eleven, the lines below
  // on at least seven.
  if (words.size() != kFirstFormFields && words.size() != kFields) return std::nullopt;
  JournalledReport entry;
  const auto number = NumberOf<std::uint16_t>(words[1]);
  const auto index = NumberOf<std::uint32_t>(words[2]);
  const auto oldHash = ParseHashText(words[4]);
  const auto newHash = ParseHashText(words[5]);
  auto subject = BytesOfHex(words[6]);
  if (!IsPlainName(words[0]) || !number || !index || !IsPlainName(words[3]) || !oldHash ||
      !newHash || !subject || subject->size() != ControlRecord::kFieldWidth) {
    return std::nullopt;
  }
  entry.messageFile = words[0];
  entry.messageNumber = *number;
  entry.recordIndex = *index;
  entry.keptFile = words[3];
  entry.oldHash = *oldHash;
  entry.newHash = *newHash;
  entry.oldSubject = std::move(*subject);
  // A bad section field refuses the whole line; it is not read as a first-form entry instead.
  if (words.size() == kFields) {
    entry.sections = SectionsOf(words);
    if (!entry.sections) return std::nullopt;
  }
  return entry;
}

// "" for an entry without sections (written so only by tests of the first
// form).
std::string SectionFields(const JournalledReport& entry) {
  if (!entry.sections) return "";
  const JournalledReport::Sections& at = *entry.sections;
  // The leading blank continues JournalLine's seven fields, so an entry without sections ends
  // cleanly after the subject.
  return ' ' + std::to_string(at.oldStart) + ' ' + std::to_string(at.oldLength) + ' ' +
         std::to_string(at.newLength) + ' ' + HashText(at.newHash);
}

}  // namespace

std::string JournalHeader() { return std::string(kHeader) + "\r\n"; }

// The order here must match the word indexes in EntryOf and SectionsOf. File names go out as they
// are, so they must hold no blank: one would add a field, and EntryOf would refuse the line.
std::string JournalLine(const JournalledReport& entry) {
  return entry.messageFile + ' ' + std::to_string(entry.messageNumber) + ' ' +
         std::to_string(entry.recordIndex) + ' ' + entry.keptFile + ' ' + HashText(entry.oldHash) +
         ' ' + HashText(entry.newHash) + ' ' + HexOf(entry.oldSubject) + SectionFields(entry) +
         "\r\n";
}

Journal ParseJournal(std::string_view text) {
  Journal journal;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its LF; npos + 1 would wrap to 0, remove nothing and loop forever.
    // `line` stays valid, as only the view `text` moves on.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    if (number == 1) {
      // A wrong header is noted, but the entries after it are still read. Empty text never gets
      // here and gives an empty journal with nothing unreadable.
      if (line != kHeader && line != kFirstHeader) journal.unreadableLines.push_back(number);
      continue;
    }
    if (std::optional<JournalledReport> entry = EntryOf(line)) {
      journal.entries.push_back(std::move(*entry));
    } else {
      journal.unreadableLines.push_back(number);
    }
  }
  return journal;
}

}  // namespace vantrel
