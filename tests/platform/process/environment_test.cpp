// Environment lookup and the command-line arguments.
#include "platform/process/environment.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include "tests/testing/fixtures.h"
#include "tests/testing/windows_skips.h"

namespace vantrel {
namespace {

using testing::ScopedEnv;

TEST(EnvironmentValue, LooksTheNameUpInUpperCase) {
  // The test needs GTPATH and gtpath to exist as two variables, which an environment that ignores
  // case cannot hold.
  VANTREL_SKIP_ON_WINDOWS(testing::kCaseBlindEnvironment);
  ScopedEnv gtPath("GTPATH", "C:\\GT");
  // A decoy: a lookup that used the name as given would find this value for "gtpath".
  ScopedEnv lower("gtpath", "lower-case variable");
  EXPECT_EQ(EnvironmentValue("gtpath"), "C:\\GT");
  EXPECT_EQ(EnvironmentValue("GtPath"), "C:\\GT");
}

TEST(EnvironmentValue, GivesEmptyTextForAnUnsetVariable) {
  // Passing nullopt removes the variable, even if the tester's environment has it.
  ScopedEnv unset("VANTREL_UNSET_FOR_TEST", std::nullopt);
  EXPECT_EQ(EnvironmentValue("VANTREL_UNSET_FOR_TEST"), "");
}

// Code page 437 bytes come back as they were set (on Windows by way of
// UTF-16, in both directions).
TEST(EnvironmentValue, GivesTheBytesOfCodePage437) {
  // The literal is split after \x81 because a hex escape takes in every hex digit that follows,
  // and the B and E of "BER" are such digits.
  const std::string path =
      "C:\\\x81"
      "BER\\\xB0\xDB\xE1";
  ScopedEnv gtPath("GTPATH", path);
  EXPECT_EQ(EnvironmentValue("GTPATH"), path);
}

TEST(EnvironmentValue, EndsWithAFatalErrorOnACharacterThatCodePage437Lacks) {
  if (!testing::kOnWindows) GTEST_SKIP() << "only Windows gives the environment as UTF-16";
#ifdef _WIN32
  // Set through the wide-character call, so the character reaches the environment as UTF-16 with
  // no code page in between.
  SetEnvironmentVariableW(L"VANTREL_SMILE_FOR_TEST", L"C:\\\u263A");
  const auto end = testing::EndOf([] { EnvironmentValue("vantrel_smile_for_test"); });
  // Removed before the checks, since a failing ASSERT leaves the test at once and would leave the
  // variable behind.
  SetEnvironmentVariableW(L"VANTREL_SMILE_FOR_TEST", nullptr);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->kind, EndKind::kFatal);
  // The message names the variable in upper case, as it was looked up, not as the caller wrote it.
  EXPECT_EQ(end->line, "VANTREL_SMILE_FOR_TEST holds a character that code page 437 lacks");
#endif
}

}  // namespace
}  // namespace vantrel
