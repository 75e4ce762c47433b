// Tests of BoundedText: a field keeps only the first bytes that fit.
#include "support/bounded_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel {
namespace {

using namespace std::string_literals;

// Checks that a BoundedText<N> keeps the first N bytes it is given and drops the rest silently, in
// construction and in assignment alike. The later tests cut text from other sources, then join and
// compare fields, which works on the kept bytes.
TEST(BoundedText, KeepsTheFirstCapacityBytesOfWhatIsAssigned) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""}, {"abc", "abc"}, {"abcd", "abcd"}, {"abcde", "abcd"}, {"ab\0cdef"s, "ab\0c"s},
  };
  for (const auto& [text, kept] : cases) {
    SCOPED_TRACE("text '" + text + "'");
    BoundedText<4> constructed(text);
    EXPECT_EQ(constructed.str(), kept);
    // The earlier "zz" shows that assigning replaces the old text, even with an empty one.
    BoundedText<4> assigned = "zz";
    assigned = text;
    EXPECT_EQ(assigned.str(), kept);
    EXPECT_EQ(assigned.size(), kept.size());
  }
}

TEST(BoundedText, CutsEveryKindOfAssignment) {
  BoundedText<3> field;
  EXPECT_TRUE(field.empty());
  field = "ABCDEF";
  EXPECT_EQ(field, "ABC");
  field = std::string_view("xyzw");
  EXPECT_EQ(field, "xyz");
  BoundedText<2> narrower = field.str();
  EXPECT_EQ(narrower, "xy");
  // Joining gives a plain string, which is not cut.
  EXPECT_EQ(field + "1234", "xyz1234");
  EXPECT_EQ("<" + field, "<xyz");
}

TEST(BoundedText, ComparesWithLiteralsStringsAndViewsEitherWayRound) {
  // The field holds "abc" from here on. The other side of a comparison is not cut, so "abcd" is
  // unequal.
  const BoundedText<3> field = "abcd";
  EXPECT_TRUE(field == "abc");
  EXPECT_TRUE("abc" == field);
  EXPECT_TRUE(field == std::string("abc"));
  EXPECT_TRUE(std::string("abc") == field);
  EXPECT_TRUE(field == std::string_view("abc"));
  EXPECT_FALSE(field == "abcd");
  EXPECT_TRUE(field != "ab");
  EXPECT_TRUE(field == BoundedText<3>("abc"));
}

}  // namespace
}  // namespace vantrel
