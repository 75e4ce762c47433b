// Text routines on byte strings: cutting columns, blank-separated words,
// stripping and centring, and NUL-terminated record fields.
//
// Positions are 1-based throughout, as the callers count columns; the
// routines translate to 0-based indexes only where they touch the bytes.
#include "support/text.h"

#include <algorithm>
#include <limits>

#include "support/decimal_digits.h"

namespace vantrel {

namespace {

constexpr char kBlank = ' ';
constexpr int kMaxLength = static_cast<int>(kTextCapacity);

// Every text argument counts with its first 255 bytes only.
std::string_view Cut(std::string_view text) { return text.substr(0, kTextCapacity); }

int Length(std::string_view text) { return static_cast<int>(text.size()); }

// The byte at 1-based position `pos`, which the caller keeps in 1..length.
char At(std::string_view text, int pos) { return text[static_cast<std::size_t>(pos - 1)]; }

// Appends `count` copies of `fill`, as many as fit below 255 bytes.
void AppendFill(std::string& result, int count, char fill) {
  const std::size_t room = kTextCapacity - std::min(result.size(), kTextCapacity);
  result.append(std::min(room, static_cast<std::size_t>(std::max(count, 0))), fill);
}

}  // namespace

std::string UpperCase(std::string_view text) {
  std::string result(Cut(text));
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string Strip(std::string_view text, char mode, char ch) {
  const std::string_view t = Cut(text);
  bool front = false;
  bool back = false;
  switch (mode) {
    case 'L':
    case 'l':
      front = true;
      break;
    case 'T':
    case 't':
      back = true;
      break;
    case 'B':
    case 'b':
      front = back = true;
      break;
    default:
      return std::string(t);
  }
  const int first = front ? SkipChar(t, 0, ch) : 1;
  const int last = back ? SkipCharBack(t, 0, ch) : Length(t);
  if (last - first + 1 <= 0) return std::string();
  return MidChars(t, first, last - first + 1);
}

std::string LeftChars(std::string_view text, int n) {
  const std::string_view t = Cut(text);
  if (n <= 0) return std::string();
  return std::string(t.substr(0, static_cast<std::size_t>(n)));
}

std::string RightChars(std::string_view text, int n) {
  const std::string_view t = Cut(text);
  if (n <= 0) return std::string();
  if (n >= Length(t)) return std::string(t);
  return std::string(t.substr(t.size() - static_cast<std::size_t>(n)));
}

std::string MidChars(std::string_view text, int start, int count) {
  const std::string_view t = Cut(text);
  const int length = Length(t);
  if (start > length) return std::string();
  if (start < 1) start = 1;  // the count stays as it was
  if (count <= 0) return std::string();
  count = std::min(count, length - start + 1);
  return std::string(
      t.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count)));
}

int PosFrom(std::string_view text, std::string_view pattern, int start) {
  const std::string_view t = Cut(text);
  const std::string_view p = Cut(pattern);
  if (start < 1) start = 1;
  const int lastStart = Length(t) - Length(p) + 1;
  for (int pos = start; pos <= lastStart; ++pos) {
    if (t.substr(static_cast<std::size_t>(pos - 1), p.size()) == p) return pos;
  }
  return 0;
}

int SkipChar(std::string_view text, int start, char ch) {
  const std::string_view t = Cut(text);
  const int length = Length(t);
  if (start > length) return start;
  int pos = std::max(start, 1);
  while (pos <= length && At(t, pos) == ch) ++pos;
  return pos;
}

int FindChar(std::string_view text, int start, char ch) {
  const std::string_view t = Cut(text);
  const int length = Length(t);
  if (start > length) return start;
  int pos = std::max(start, 1);
  while (pos <= length && At(t, pos) != ch) ++pos;
  return pos;
}

int SkipCharBack(std::string_view text, int start, char ch) {
  const std::string_view t = Cut(text);
  const int length = Length(t);
  int pos = (start < 1 || start > length) ? length : start;
  while (pos >= 1 && At(t, pos) == ch) --pos;
  return pos;
}

int WordStart(std::string_view text, int n) {
  const std::string_view t = Cut(text);
  const int length = Length(t);
  if (length == 0) return 0;
  int pos = 1;
  for (int i = 1; i <= n; ++i) {
    pos = SkipChar(t, pos, kBlank);
    if (pos > length) return 0;  // fewer than n words; nothing further can change it
    if (i < n) pos = FindChar(t, pos, kBlank);
  }
  return pos > length ? 0 : pos;
}

std::string WordAt(std::string_view text, int n) {
  const std::string_view t = Cut(text);
  const int start = WordStart(t, n);
  if (start == 0) return std::string();
  return MidChars(t, start, FindChar(t, start, kBlank) - start);
}

int WordCount(std::string_view text) {
  const std::string_view t = Cut(text);
  const int length = Length(t);
  int count = 0;
  int pos = 1;
  while (true) {
    if (pos <= length && At(t, pos) == kBlank) pos = SkipChar(t, pos, kBlank);
    if (pos > length) return count;
    ++count;
    pos = FindChar(t, pos, kBlank);
  }
}

std::string Centre(std::string_view text, int width, char leftFill, char rightFill) {
  const std::string_view t = Cut(text);
  const int length = Length(t);
  if (length == width) return std::string(t);
  if (length > width) return MidChars(t, length / 2 - width / 2 + 1, width);
  const int left = (width - length) / 2;
  const int right = width - length - left;
  std::string result;
  result.reserve(static_cast<std::size_t>(std::min(width, kMaxLength)));
  AppendFill(result, left, leftFill);
  result.append(t.substr(0, kTextCapacity - result.size()));
  AppendFill(result, right, rightFill);
  return result;
}

std::string CharsToText(std::string_view field) {
  const std::string_view t = Cut(field);
  return LeftChars(t, PosFrom(t, std::string_view("\0", 1), 1) - 1);
}

// The NUL must land inside the field: a text longer than the field's size
// less one keeps only the bytes that leave room for it. An empty field
// receives nothing.
void TextToChars(std::string_view text, std::span<char> field) {
  if (field.empty()) return;
  const std::string_view t = Cut(text).substr(0, field.size() - 1);
  std::copy(t.begin(), t.end(), field.begin());
  field[t.size()] = '\0';
}

std::string ZeroPad3(std::string_view text) {
  std::string result(Cut(text));
  if (result.size() < 3) result.insert(0, 3 - result.size(), '0');
  return result;
}

std::int16_t ReadSignedNumber(std::string_view text) {
  text = Cut(text);
  std::size_t i = 0;
  while (i < text.size() && text[i] == kBlank) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // 32768 is the largest magnitude any 16-bit value has.
  const std::optional<long> magnitude = DecimalValue<long>(text.substr(i), 32768);
  if (!magnitude) return 0;  // no digits, another byte, or larger still
  const long value = negative ? -*magnitude : *magnitude;
  if (value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max()) {
    return 0;
  }
  return static_cast<std::int16_t>(value);
}

}  // namespace vantrel
