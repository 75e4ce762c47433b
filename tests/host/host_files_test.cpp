// The host's file names, each from one set of settings, and a place's two
// names: resolved without regard to case, a child made with each name's
// own separator.
#include "host/host_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "tests/testing/fixtures.h"

namespace vantrel {
namespace {

using testing::ScopedEnv;
using testing::TempTree;

// The two directories lie on different drives, so the start of an expected name shows which
// setting it was built from. The host's base directory is left unset, which puts GTMDIR.BBS under
// gtPath.
Settings HostSettings() {
  Settings settings;
  settings.gtPath = "C:\\GT";
  settings.messageBase = "D:\\MSGS";
  settings.routingFileName = "ROUTE.BBS";
  return settings;
}

TEST(HostFiles, NamesEachFileInItsDirectory) {
  struct Case {
    const char* file;
    // A std::function lets the plain naming functions share the table with the lambda, which
    // supplies the message name that MessageFile needs besides the settings.
    std::function<DosName(const Settings&)> name;
    const char* expected;
  };
  const Case cases[] = {
      {"settings", SettingsFile, "C:\\GT\\VANTREL.CNF"},
      {"header text", HeaderTextFile, "C:\\GT\\VANTREL.TXT"},
      {"schedule", ScheduleFile, "C:\\GT\\SCHEDULE.BBS"},
      {"host config", HostConfigFile, "C:\\GT\\GT.CNF"},
      {"echo list", EchoListFile, "C:\\GT\\ECHOLIST.BBS"},
      {"routing", RoutingFile, "C:\\GT\\ROUTE.BBS"},
      {"message dirs", MessageDirFile, "C:\\GT\\GTMDIR.BBS"},
      {"message dirs again", MessageDirFileSecondTry, "C:\\GT\\GTMDir.BBS"},
      {"control", ControlFile, "D:\\MSGS\\MESSAGE.CTL"},
      {"kept runs", KeptRunsDirectory, "D:\\MSGS\\VANTREL.OLD"},
      {"message", [](const Settings& s) { return MessageFile(s, "00012.MES"); },
       "D:\\MSGS\\GTMSGS\\00012.MES"},
  };
  const Settings settings = HostSettings();
  for (const Case& c : cases) EXPECT_EQ(c.name(settings).str(), c.expected) << c.file;
}

// The base directory moves only the first name tried; the second try stays under gtPath, in its
// mixed-case spelling.
TEST(HostFiles, FindsGtMDirInTheHostsBaseDirectoryWhenGtCnfNamesOne) {
  Settings settings = HostSettings();
  settings.hostBaseDir = "E:\\BASE";
  EXPECT_EQ(MessageDirFile(settings).str(), "E:\\BASE\\GTMDIR.BBS");
  EXPECT_EQ(MessageDirFileSecondTry(settings).str(), "C:\\GT\\GTMDir.BBS");
  // This name needs no settings, only a drive letter.
  EXPECT_EQ(MailInDirectory("D").str(), "D:\\MAILIN");
}

TEST(HostPlace, ResolvesWithoutRegardToCaseAndNamesItsChildrenAsWritten) {
  TempTree tree;
  // The directory is made in mixed case and asked for in capitals below, so an exact comparison of
  // names would miss it on a case-sensitive file system.
  tree.MakeDirectory("msgs/Vantrel.Old");
  // Drive D stands for the root of the tree, so D:\MSGS\VANTREL.OLD is looked for as
  // MSGS/VANTREL.OLD below that root.
  ScopedEnv drive("VANTREL_DRIVE_D", tree.root());
  const std::optional<HostPlace> place = HostPlace::Resolve(DosName("D:\\MSGS\\VANTREL.OLD"));
  ASSERT_TRUE(place);
  // The host name has the spelling found on disk, while the DOS name keeps the one asked for. Only
  // the end is compared, as the start depends on where the tree lies.
  EXPECT_TRUE(place->host.str().ends_with("/msgs/Vantrel.Old")) << place->host.str();
  // No such directory was made in the tree: a child is named by joining, not by looking it up.
  const HostPlace child = place->Child("000001-20261222-043000");
  EXPECT_EQ(child.dos.str(), "D:\\MSGS\\VANTREL.OLD\\000001-20261222-043000");
  EXPECT_EQ(child.host.str(), place->host.str() + "/000001-20261222-043000");
  // The length 6 is needed: without it the string would end at the zero byte and become the valid
  // name D:\A. With it the name holds a zero byte and does not resolve.
  EXPECT_FALSE(HostPlace::Resolve(DosName(std::string("D:\\A\0B", 6))));
}

}  // namespace
}  // namespace vantrel
