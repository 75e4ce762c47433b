// Tests of the tag index: exact matches only (case, blanks, length and
// every byte count), the earlier or the later of two equal tags, and
// lookups that stay right as the table grows.
#include "support/tag_index.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

TEST(TagIndex, FindsOnlyTheExactTag) {
  TagIndex index;
  const std::string withNul("E\0ABC", 5);
  index.Insert("EABCDEF", 1, false);
  index.Insert("EAB", 2, false);
  index.Insert("", 3, false);
  index.Insert(withNul, 4, false);
  const struct {
    std::string tag;
    std::optional<std::size_t> position;
  } cases[] = {
      {"EABCDEF", 1},  {"EAB", 2},       {"", 3},      {withNul, 4},
      {"eabcdef", {}}, {"EABCDE", {}},   {"EAB ", {}}, {std::string("E\0ABD", 5), {}},
      {"E", {}},       {"EABCDEFG", {}}, {" EAB", {}}, {std::string("EAB\0", 4), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("tag '" + c.tag + "'");
    EXPECT_EQ(index.Find(c.tag), c.position);
  }
}

TEST(TagIndex, KeepsTheEarlierOrTheLaterOfTwoEqualTags) {
  TagIndex first;
  TagIndex last;
  for (std::size_t position : {5u, 6u, 7u}) {
    first.Insert("EFIDONE", position, false);
    last.Insert("EFIDONE", position, true);
  }
  EXPECT_EQ(first.Find("EFIDONE"), 5u);
  EXPECT_EQ(last.Find("EFIDONE"), 7u);
}

TEST(TagIndex, TagsLongerThanSevenBytesAreNeitherKeptNorFound) {
  TagIndex index;
  index.Insert("EXAMPLE-LONG", 1, false);
  EXPECT_EQ(index.Find("EXAMPLE-LONG"), std::nullopt);
  EXPECT_EQ(index.Find("EXAMPLE"), std::nullopt);
}

TEST(TagIndex, EveryTagIsFoundAfterTheTableGrows) {
  TagIndex index;
  const auto tag = [](int i) { return "E" + std::to_string(100000 + i).substr(0, 6); };
  for (int i = 0; i < 5000; ++i) index.Insert(tag(i), static_cast<std::size_t>(i), false);
  for (int i = 0; i < 5000; ++i) {
    ASSERT_EQ(index.Find(tag(i)), static_cast<std::size_t>(i)) << tag(i);
  }
  EXPECT_EQ(index.Find("E999999"), std::nullopt);
}

}  // namespace
}  // namespace vantrel
