// The settings file: its lines as a shell and systemd both read them, the
// file that counts, and the environment over it.
#include "host/settings_file.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "tests/testing/fixtures.h"
#include "tests/testing/windows_skips.h"

namespace vantrel {
namespace {

using testing::EndOf;
using testing::ScopedEnv;
using testing::TempTree;

// Unquoted values pass only if they hold nothing a shell would treat specially; a # or = inside a
// word is fine, as in a#b and a=b. Single quotes keep everything as written. In double quotes a
// backslash is dropped only before a double quote, a backslash, a dollar sign or a backquote.
TEST(ParseSettingsLine, TakesAValueAsWrittenOrInEitherQuotes) {
  const struct {
    const char* line;
    const char* name;   // "" for a line that sets nothing
    const char* value;  // the value, or the problem
  } cases[] = {
      {"", "", ""},
      {"   \t", "", ""},
      {"# GTPATH=x", "", ""},
      {"  # a comment", "", ""},
      {"GTPATH=/srv/bbs/gt", "GTPATH", "/srv/bbs/gt"},
      {"  GTPATH=/srv/gt  \r", "GTPATH", "/srv/gt"},
      {"VANTREL_KEEP=", "VANTREL_KEEP", ""},
      {"VANTREL_DRIVE_E=/srv/dos/e", "VANTREL_DRIVE_E", "/srv/dos/e"},
      {"GTPATH=a#b", "GTPATH", "a#b"},
      {"GTPATH=a=b", "GTPATH", "a=b"},
      {"GTPATH='C:\\GT'", "GTPATH", "C:\\GT"},
      {"GTPATH='a \"b\" $c `d` \\e'", "GTPATH", "a \"b\" $c `d` \\e"},
      {"GTPATH=''", "GTPATH", ""},
      {"GTPATH=\"C:\\GT\"", "GTPATH", "C:\\GT"},
      {"GTPATH=\"a \\\" \\\\ \\$ \\` b\"", "GTPATH", "a \" \\ $ ` b"},
      {"GTPATH=\"C:\\\\GT\\n\"", "GTPATH", "C:\\GT\\n"},
      {"GTPATH=\"it's\"", "GTPATH", "it's"},
      // What a shell and systemd would read differently, or not at all.
      {"GTPATH=C:\\GT", "", "put this value in single quotes"},
      {"GTPATH=/srv/my gt", "", "put this value in single quotes"},
      {"GTPATH=/srv/gt # the host", "", "put this value in single quotes"},
      {"GTPATH=$HOME/gt", "", "put this value in single quotes"},
      {"GTPATH=~/gt", "", "put this value in single quotes"},
      {"GTPATH=a'b'", "", "put this value in single quotes"},
      {"GTPATH=a;b", "", "put this value in single quotes"},
      {"GTPATH=\"$HOME/gt\"", "", "put this value in single quotes"},
      {"GTPATH=\"`date`\"", "", "put this value in single quotes"},
      {"GTPATH='C:\\GT", "", "the single quote is not closed"},
      {"GTPATH=\"C:\\GT", "", "the double quote is not closed"},
      {"GTPATH=\"a\\\"", "", "the double quote is not closed"},
      {"GTPATH='a'b", "", "nothing may follow the closing quote"},
      {"GTPATH='a' # the host", "", "nothing may follow the closing quote"},
      {"GTPATH", "", "not a line NAME=VALUE"},
      {"GTPATH = /srv/gt", "", "not a line NAME=VALUE"},
      {"export GTPATH=/srv/gt", "", "not a line NAME=VALUE"},
      {"=x", "", "not a line NAME=VALUE"},
      {"1GTPATH=x", "", "not a line NAME=VALUE"},
      {"gtpath=/srv/gt", "", "unknown name gtpath"},
      {"VANTREL_CONFIG=/x", "", "unknown name VANTREL_CONFIG"},
      {"VANTREL_DRIVE_1=/x", "", "unknown name VANTREL_DRIVE_1"},
      {"VANTREL_DRIVE_CD=/x", "", "unknown name VANTREL_DRIVE_CD"},
      {"NO_COLOR=1", "", "unknown name NO_COLOR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const SettingsLine line = ParseSettingsLine(c.line);
    // The two columns choose the expected kind. The name is tested first because a setting may
    // have an empty value: "VANTREL_KEEP=" sets something, though its value column is as empty as
    // that of a comment.
    if (*c.name != '\0') {
      EXPECT_EQ(line.kind, SettingsLine::Kind::kSetting);
      EXPECT_EQ(line.name, c.name);
      // For example, the double-quoted text C:\\GT\n gives C:\GT\n: the doubled backslash becomes
      // one, and the backslash before the n stays, with no line break made of it.
      EXPECT_EQ(line.value, c.value);
    } else if (*c.value != '\0') {
      EXPECT_EQ(line.kind, SettingsLine::Kind::kProblem);
      EXPECT_EQ(line.problem, c.value);
    } else {
      EXPECT_EQ(line.kind, SettingsLine::Kind::kNothing);
    }
  }
}

TEST(ParseSettingsLine, KnowsTheEnvironmentsOwnNames) {
  for (const char* name : {"GTPATH", "VANTREL_DRIVE_A", "VANTREL_DRIVE_Z", "VANTREL_YEARS_BACK",
                           "VANTREL_TODAY", "VANTREL_KEEP", "VANTREL_LOG", "VANTREL_DOSBOX_CONF"}) {
    SCOPED_TRACE(name);
    // Only the name is judged here, not the value: x passes even for VANTREL_TODAY, where it is no
    // date.
    EXPECT_EQ(ParseSettingsLine(std::string(name) + "=x").kind, SettingsLine::Kind::kSetting);
  }
}

TEST(SettingsOfFile, GivesEachValueItsLineAndTheLaterLineWins) {
  // The text mixes CR LF with plain LF and has no line end after its last line, which must count
  // all the same.
  const auto settings = SettingsOfFile(
      "/etc/vantrel.conf", "# Vantrel\r\nGTPATH='C:\\GT'\r\n\r\nVANTREL_KEEP=3\nVANTREL_KEEP=4");
  // The comment and the empty line make no entry, and the repeated name makes one, not two.
  ASSERT_EQ(settings.size(), 2u);
  EXPECT_EQ(settings.at("GTPATH").value, "C:\\GT");
  EXPECT_EQ(settings.at("GTPATH").origin, "/etc/vantrel.conf line 2");
  EXPECT_EQ(settings.at("VANTREL_KEEP").value, "4");
  EXPECT_EQ(settings.at("VANTREL_KEEP").origin, "/etc/vantrel.conf line 5");
}

TEST(SettingsOfFile, EndsOnTheFirstWrongLineNamingFileAndLine) {
  const auto end = EndOf([] { SettingsOfFile("my.conf", "GTPATH=/x\n\nGTPATH=C:\\GT\nbad\n"); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, EndKind::kFatal);
  EXPECT_EQ(end->line, "my.conf line 3: put this value in single quotes");
}

// A tree with a home and a configuration folder of its own; the user's
// real ones never count.
class StartupSettings : public ::testing::Test {
 protected:
  // Loaded values are kept outside the fixture, so they would reach the next test unless emptied
  // here. The body runs before the members are destroyed, thus while the test's own environment
  // still holds.
  ~StartupSettings() override { SetSettingsBelowEnvironment({}); }

  // Loads afresh on each call, so a test can change the environment between calls and see which
  // source wins. A named file stands for the one from the command line; nullopt means none was
  // given.
  std::optional<SettingValue> Loaded(const std::optional<std::string>& named, std::string name) {
    LoadStartupSettings(named);
    return SettingWithOrigin(name);
  }

  // Must stay ahead of the members below: they are built in this order, and home takes its path
  // from the tree.
  TempTree tree;
  // nullopt unsets a variable, which differs from setting it to empty text: an empty
  // VANTREL_CONFIG means that no file is read.
  ScopedEnv config{"VANTREL_CONFIG", std::nullopt};
  ScopedEnv home{"HOME", tree.Path("home")};
  ScopedEnv xdg{"XDG_CONFIG_HOME", std::nullopt};
  ScopedEnv gtPath{"GTPATH", std::nullopt};
  ScopedEnv keep{"VANTREL_KEEP", std::nullopt};
  ScopedEnv today{"VANTREL_TODAY", std::nullopt};
  ScopedEnv yearsBack{"VANTREL_YEARS_BACK", std::nullopt};
  ScopedEnv dosbox{"VANTREL_DOSBOX_CONF", std::nullopt};
  ScopedEnv driveD{"VANTREL_DRIVE_D", std::nullopt};
  ScopedEnv driveE{"VANTREL_DRIVE_E", std::nullopt};
};

// Each file gives GTPATH a value of its own, so the value alone tells which file was read. The
// sources are then added from the weakest to the strongest, with the weaker files left in place.
TEST_F(StartupSettings, TheCommandLineThenVantrelConfigThenTheUsersConfigurationFolder) {
  VANTREL_SKIP_ON_WINDOWS("Windows looks in %APPDATA% and %PROGRAMDATA%");
  tree.Write("named.conf", "GTPATH=/named\n");
  tree.Write("variable.conf", "GTPATH=/variable\n");
  tree.Write("home/.config/vantrel/vantrel.conf", "GTPATH=/home\n");
  tree.Write("xdg/vantrel/vantrel.conf", "GTPATH=/xdg\n");
  const std::string named = tree.Path("named.conf");
  const std::string variable = tree.Path("variable.conf");

  EXPECT_EQ(Loaded(std::nullopt, "GTPATH")->value, "/home");
  {
    // The inner block ends this variable's life before the next case sets its own.
    ScopedEnv xdgSet("XDG_CONFIG_HOME", tree.Path("xdg"));
    EXPECT_EQ(Loaded(std::nullopt, "GTPATH")->value, "/xdg");
    EXPECT_EQ(SettingWithOrigin("GTPATH")->origin,
              tree.Path("xdg") + "/vantrel/vantrel.conf line 1");
  }
  {
    // A relative XDG_CONFIG_HOME counts for nothing.
    ScopedEnv xdgSet("XDG_CONFIG_HOME", "xdg");
    EXPECT_EQ(Loaded(std::nullopt, "GTPATH")->value, "/home");
  }
  ScopedEnv configSet("VANTREL_CONFIG", variable);
  EXPECT_EQ(Loaded(std::nullopt, "GTPATH")->value, "/variable");
  // VANTREL_CONFIG is still set here, so this shows the command line winning over it.
  EXPECT_EQ(Loaded(named, "GTPATH")->value, "/named");
  EXPECT_EQ(SettingWithOrigin("GTPATH")->origin, named + " line 1");
  // Set but empty: no settings file at all.
  ScopedEnv configEmpty("VANTREL_CONFIG", "");
  // The file under home is still there, yet it is not fallen back on, as it would be with the
  // variable unset.
  EXPECT_EQ(Loaded(std::nullopt, "GTPATH"), std::nullopt);
}

TEST_F(StartupSettings, ANamedFileMustBeThereAndTheEnvironmentWins) {
  const std::string missing = tree.Path("missing.conf");
  // A file asked for by name ends the run when it is missing, and the message gives the system's
  // own reason in brackets.
  const auto end = EndOf([&] { LoadStartupSettings(missing); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, EndKind::kFatal);
  EXPECT_EQ(end->line, missing + ": cannot be read (No such file or directory)");

  tree.Write("s.conf", "GTPATH=/file\nVANTREL_KEEP=3\n");
  ScopedEnv gtPathSet("GTPATH", "/environment");
  EXPECT_EQ(Loaded(tree.Path("s.conf"), "GTPATH")->value, "/environment");
  // A value from the environment has no file or line to name, so its origin is just this word.
  EXPECT_EQ(SettingWithOrigin("GTPATH")->origin, "environment");
  // VANTREL_KEEP is unset in the environment, so the lookup falls through to the loaded file.
  EXPECT_EQ(EnvironmentValue("VANTREL_KEEP"), "3");
  // A value set but empty in the environment still wins.
  ScopedEnv keepEmpty("VANTREL_KEEP", "");
  // The file still says 3. An empty result that is present, not nullopt, shows that the variable
  // was found and hid it.
  EXPECT_EQ(Loaded(tree.Path("s.conf"), "VANTREL_KEEP")->value, "");
}

TEST_F(StartupSettings, TheTwoDateSettingsCountAsOne) {
  tree.Write("s.conf", "VANTREL_YEARS_BACK=28\n");
  // With neither date setting in the environment, the file's value counts as usual.
  EXPECT_EQ(Loaded(tree.Path("s.conf"), "VANTREL_YEARS_BACK")->value, "28");
  // Today given in the environment: the file's years back are not added
  // to it (which would make both set).
  ScopedEnv todaySet("VANTREL_TODAY", "1998-12-22");
  // The environment sets the other name of the pair, and that is enough to drop this one from the
  // file.
  EXPECT_EQ(Loaded(tree.Path("s.conf"), "VANTREL_YEARS_BACK"), std::nullopt);
  EXPECT_EQ(EnvironmentValue("VANTREL_TODAY"), "1998-12-22");
}

// Each drive is claimed at a different level: C only by the mount, D also by the settings file, E
// also by the environment. One load then shows the whole order: environment, settings file,
// DOSBox.
TEST_F(StartupSettings, DosboxMountsMapTheDrivesNoSettingMaps) {
  std::string autoexec = "[autoexec]\n";
  for (const char* drive : {"c", "d", "e"}) {
    autoexec += "mount " + std::string(drive) + " \"" + tree.Path(drive) + "\"\n";
  }
  tree.Write("dosbox.conf", autoexec);
  // The DOSBox configuration is itself named in the settings file, so that file has to be read
  // before the mounts can be.
  tree.Write("s.conf",
             "VANTREL_DOSBOX_CONF=" + tree.Path("dosbox.conf") + "\nVANTREL_DRIVE_D=/file/d\n");
  // Hides the fixture's member of the same name, which had unset the variable; this later one
  // decides while the test runs.
  ScopedEnv driveE("VANTREL_DRIVE_E", "/environment/e");
  LoadStartupSettings(tree.Path("s.conf"));
  EXPECT_EQ(SettingWithOrigin("VANTREL_DRIVE_C")->value, tree.Path("c"));
  EXPECT_EQ(SettingWithOrigin("VANTREL_DRIVE_C")->origin,
            "DOSBox mount, " + tree.Path("dosbox.conf") + " line 2");
  EXPECT_EQ(SettingWithOrigin("VANTREL_DRIVE_D")->value, "/file/d");
  EXPECT_EQ(SettingWithOrigin("VANTREL_DRIVE_E")->value, "/environment/e");

  // The configuration named in the environment; one that is not there ends.
  ScopedEnv dosboxSet("VANTREL_DOSBOX_CONF", tree.Path("none.conf"));
  // The settings file still names the good configuration, but the environment wins for this
  // setting too, so the missing one is opened.
  const auto end = EndOf([&] { LoadStartupSettings(tree.Path("s.conf")); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->line, tree.Path("none.conf") + ": cannot be read (No such file or directory)");
}

}  // namespace
}  // namespace vantrel
