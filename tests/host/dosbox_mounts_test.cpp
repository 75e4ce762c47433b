// The drives of a DOSBox configuration: its mount lines, as the emulator
// writes and takes them, and the [autoexec] section that holds them.
#include "host/dosbox_mounts.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/testing/fixtures.h"
#include "tests/testing/windows_skips.h"

namespace vantrel {
namespace {

using testing::EndOf;

// Each row is parsed on its own. The drive is expected as a bare capital letter, so both "MOUNT
// D:" and "mount d" would name 'D'. Options may stand before, between or after the drive and the
// path, and an option's value is skipped with it: in "-freesize 1024" the 1024 is not taken for a
// path.
TEST(ParseMountLine, MapsADriveToADirectoryAndSkipsTheOptions) {
  VANTREL_SKIP_ON_WINDOWS("the paths are POSIX paths");
  using Kind = MountLine::Kind;
  const struct {
    const char* line;
    Kind kind;
    char drive;
    const char* path;  // or the problem
  } cases[] = {
      {"mount c /srv/dos/c", Kind::kMount, 'C', "/srv/dos/c"},
      {"MOUNT D: /srv/dos/d", Kind::kMount, 'D', "/srv/dos/d"},
      {"@mount e /srv/dos/e", Kind::kMount, 'E', "/srv/dos/e"},
      {"@MoUnT e \"/srv/my dos/e\"", Kind::kMount, 'E', "/srv/my dos/e"},
      {"mount e ~/dos/e", Kind::kMount, 'E', "/home/sysop/dos/e"},
      {"mount e ~", Kind::kMount, 'E', "/home/sysop"},
      {"mount -t dir c /srv/c", Kind::kMount, 'C', "/srv/c"},
      {"mount c /srv/c -freesize 1024 -label GTHOST", Kind::kMount, 'C', "/srv/c"},
      {"mount c -t dir /srv/c", Kind::kMount, 'C', "/srv/c"},
      {"  mount\tc\t/srv/c  ", Kind::kMount, 'C', "/srv/c"},
      {"mount -u e", Kind::kUnmount, 'E', ""},
      {"mount e -u", Kind::kUnmount, 'E', ""},
      // What maps no directory of the host.
      {"mount d /dev/cdrom -t cdrom", Kind::kNothing, 0, ""},
      {"mount a /srv/floppy -t FLOPPY", Kind::kNothing, 0, ""},
      {"mount e /srv/disc.iso -t iso", Kind::kNothing, 0, ""},
      {"mount c /srv/over -t overlay", Kind::kNothing, 0, ""},
      {"imgmount c /srv/hdd.img", Kind::kNothing, 0, ""},
      {"mount", Kind::kNothing, 0, ""},
      {"mount c", Kind::kNothing, 0, ""},
      {"mount cd /srv/c", Kind::kNothing, 0, ""},
      {"mount 1 /srv/c", Kind::kNothing, 0, ""},
      {"rem mount c /srv/c", Kind::kNothing, 0, ""},
      {"c:", Kind::kNothing, 0, ""},
      {"mount c dos/c", Kind::kProblem, 0, "mount path must be absolute"},
      {"mount c ./c", Kind::kProblem, 0, "mount path must be absolute"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The second argument stands in for a leading ~, so "~/dos/e" becomes /home/sysop/dos/e and a
    // bare "~" becomes /home/sysop.
    const MountLine mount = ParseMountLine(c.line, "/home/sysop");
    EXPECT_EQ(mount.kind, c.kind);
    // A problem row is held only to its kind and its text. The 0 in its drive column is not
    // checked.
    if (c.kind == Kind::kProblem) {
      EXPECT_EQ(mount.problem, c.path);
      continue;
    }
    EXPECT_EQ(mount.drive, c.drive);
    // Unmount and nothing rows carry an empty path here, so a line that maps no directory must not
    // leave half a result behind.
    EXPECT_EQ(mount.path, c.path);
  }
}

// Lines apply in order. A second mount of a drive still mounted is ignored, while an unmount frees
// the letter for a later mount.
TEST(DosboxMountsOf, TakesTheFirstMountOfEachDriveInTheAutoexecSection) {
  VANTREL_SKIP_ON_WINDOWS("the paths are POSIX paths");
  // The mounts of X and F stand in other sections and must not count. The section name is matched
  // without regard to case, and the lines end in CR LF.
  const auto drives = DosboxMountsOf("dosbox.conf",
                                     "[sdl]\r\n"
                                     "mount x /not/autoexec\r\n"
                                     "[AutoExec]\r\n"
                                     "# the host\r\n"
                                     "mount c /srv/c\r\n"
                                     "mount c /srv/other\r\n"
                                     "mount d /srv/d\r\n"
                                     "mount -u d\r\n"
                                     "mount d /srv/d2\r\n"
                                     "mount e /srv/e\r\n"
                                     "mount -u e\r\n"
                                     "[serial]\r\n"
                                     "mount f /srv/f\r\n");
  // Only C and D remain: E was unmounted last and never mounted again.
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives.at('C').value, "/srv/c");
  // Lines count from 1 at the top of the file, with headers and comments included: [sdl] is 1,
  // [AutoExec] 3, the comment 4 and the first mount of C 5.
  EXPECT_EQ(drives.at('C').origin, "DOSBox mount, dosbox.conf line 5");
  EXPECT_EQ(drives.at('D').value, "/srv/d2");
  EXPECT_EQ(drives.at('D').origin, "DOSBox mount, dosbox.conf line 9");
}

TEST(DosboxMountsOf, EndsOnARelativePathNamingFileAndLine) {
  const auto end =
      EndOf([] { DosboxMountsOf("dosbox.conf", "[autoexec]\nmount -u c\nmount e e\n"); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, EndKind::kFatal);
  EXPECT_EQ(end->line, "dosbox.conf line 3: mount path must be absolute");
}

}  // namespace
}  // namespace vantrel
