// Where a GT16 message's own section lies in a message file's bytes: found
// as a run finds it, whatever the line ends.
#include "undo/section_restore.h"

#include <gtest/gtest.h>

namespace vantrel {

void PrintTo(const ByteSpan& span, std::ostream* out) {
  *out << "bytes " << span.start << " to " << span.start + span.length;
}

namespace {

TEST(FindMessageSection, FindsTheSectionFromItsMarkerLineToTheNextMarkerLine) {
  struct Case {
    const char* file;
    int section;
    std::optional<ByteSpan> expected;
  };
  const Case cases[] = {
      {"\x18SOM0\r\nA\r\n\x18SOM1\r\nB\r\n", 0, ByteSpan{0, 10}},
      {"\x18SOM0\r\nA\r\n\x18SOM1\r\nB\r\n", 1, ByteSpan{10, 10}},
      // To the end of the file, its last line without a line end.
      {"\x18SOM0\r\nA\r\n\x18SOM1 x\r\nB", 1, ByteSpan{10, 10}},
      // A CR alone ends a line; a LF alone does not.
      {"\x18SOM0\rA\r\x18SOM1\r", 1, ByteSpan{8, 6}},
      {"\x18SOM0\nA\n\x18SOM1\r\n\x18SOM2\r\n", 1, std::nullopt},
      {"\x18SOM0\nA\n\x18SOM1\r\n\x18SOM2\r\n", 0, ByteSpan{0, 15}},
      // Only the first line with the marker counts; any marker ends it.
      {"\x18SOM3\r\n\x18SOM3\r\n\x18SOMX\r\n", 3, ByteSpan{0, 7}},
      {"x\x18SOM3\r\n", 3, std::nullopt},
      {"", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<ByteSpan> found = FindMessageSection(c.file, c.section);
    EXPECT_EQ(found, c.expected) << "section " << c.section << " of "
                                 << ::testing::PrintToString(std::string(c.file));
  }
}

}  // namespace
}  // namespace vantrel
