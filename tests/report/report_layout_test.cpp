// Tests of the rebuilt table's layout: each section's title and underline
// (the whole table's bytes: rebuilt_report_test.cpp).
#include "report/report_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

// An underline is a blank and as many equal signs as its title has characters after the blank:
// "Echos sponsored here:" has 21, so 21 signs.
TEST(RebuiltLayout, EachSectionHasItsTitleAndUnderline) {
  struct TitleCase {
    Category category;
    std::string title;
    std::string underline;
  } cases[] = {
      {Category::kFromYou, " Echos I am receiving from you:", " =============================="},
      {Category::kToYou, " Echos leaving here for you:", " ==========================="},
      {Category::kAvailable, " Other conferences available:", " ============================"},
      {Category::kSponsored, " Echos sponsored here:", " ====================="},
      {Category::kDead, " Echos that I have not seen for 14 days or more:",
       " ==============================================="},
      {Category::kNotArrived, " Echos that have been requested, but have not yet arrived here:",
       " =============================================================="},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.title);
    // The day limit shows in the kDead title alone. The underline is made without it, so the two
    // match in width for limits of two digits, such as the 14 used here.
    EXPECT_EQ(CategoryTitle(c.category, 14), c.title);
    EXPECT_EQ(CategoryUnderline(c.category), c.underline);
  }
  EXPECT_EQ(kNoneLine, " None!");
}

}  // namespace
}  // namespace vantrel
