// Environment lookup and the command-line arguments.
#include "platform/environment.h"

#include <gtest/gtest.h>

#include "tests/testing/fixtures.h"
#include "tests/testing/windows_skips.h"

namespace vantrel {
namespace {

using testing::ScopedEnv;

TEST(EnvironmentValue, LooksTheNameUpInUpperCase) {
  VANTREL_SKIP_ON_WINDOWS(testing::kCaseBlindEnvironment);
  ScopedEnv gtPath("GTPATH", "C:\\GT");
  // Where names differ by case both variables exist at once. The lower-case one must stay unseen
  // even when asked for in exactly its own spelling.
  ScopedEnv lower("gtpath", "lower-case variable");
  EXPECT_EQ(EnvironmentValue("gtpath"), "C:\\GT");
  EXPECT_EQ(EnvironmentValue("GtPath"), "C:\\GT");
}

TEST(EnvironmentValue, GivesEmptyTextForAnUnsetVariable) {
  ScopedEnv unset("VANTREL_UNSET_FOR_TEST", std::nullopt);
  // The result is plain text, so it cannot tell an unset variable from an empty one.
  EXPECT_EQ(EnvironmentValue("VANTREL_UNSET_FOR_TEST"), "");
}

TEST(CommandLineArguments, GivesBackWhatWasSet) {
  SetCommandLineArguments({"SETUP", "noechoname"});
  EXPECT_EQ(CommandLineArguments(), (std::vector<std::string>{"SETUP", "noechoname"}));
  // Setting replaces the whole list and adds nothing to it; the empty list also keeps these
  // arguments from later tests.
  SetCommandLineArguments({});
  EXPECT_TRUE(CommandLineArguments().empty());
}

}  // namespace
}  // namespace vantrel
