// The host tree and the helpers shared by the fuzz targets (see fuzz_host.h).
#include "fuzz/fuzz_host.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "platform/process/clock.h"
#include "platform/screen/console.h"

namespace vantrel::fuzz {

namespace {

namespace fs = std::filesystem;

// Makes the temporary tree on a memory file system when there is one: every
// rewrite flushes to disk, and a fuzzer makes thousands of them.
bool PreferMemoryTemp() {
  // A TMPDIR that is already set wins. The variable matters only before the tree is made, which is
  // why Instance() runs this first.
  if (getenv("TMPDIR") == nullptr && fs::is_directory("/dev/shm")) {
    setenv("TMPDIR", "/dev/shm", 1);
  }
  // The result carries no news; it lets a static initializer make the call exactly once.
  return true;
}

// A conference line of a report table: status mark in column 4, tag in
// columns 9-15, description from column 24.
std::string TableLine(char mark, std::string_view tag, std::string_view description) {
  // Three blanks, the mark and four blanks fill columns 1-8, and a seven-character tag ends at 15,
  // so eight more blanks put the description at 24. The six-character "eshort" has its description
  // at 23.
  return std::string(3, ' ') + mark + std::string(4, ' ') + std::string(tag) + std::string(8, ' ') +
         std::string(description);
}

}  // namespace

// The tags must stay in step with RoutingBbs() and the MAILIN names in the constructor. ENOROUT
// and "eshort" are deliberately absent from both, and the closing total counts the eight table
// lines.
std::string ValidReport() {
  return JoinDosLines({
      "Echomail report for 123/045",
      " Area ECHOMAIL for 123/001:",
      "Conferences available from 123/001:",
      "",
      TableLine(' ', "EFROMYU", "Received from the link"),
      TableLine('\xFB', "ETOYOUX", "Fed to the link"),
      TableLine(' ', "EAVAILB", "Available here"),
      TableLine(' ', "ESPONSR", "Sponsored here"),
      TableLine(' ', "EDEADEC", "Silent for long"),
      TableLine(' ', "ENEVERA", "Never arrived"),
      TableLine(' ', "ENOROUT", "Not routed"),
      TableLine(' ', "eshort", "Dropped"),
      "Conferences total: 8 listed",
      "--- end of report",
  });
}

FuzzHost& FuzzHost::Instance() {
  static const bool memoryTemp = PreferMemoryTemp();
  (void)memoryTemp;
  // Built after memoryTemp, since function statics are initialized in the order control reaches
  // them.
  static FuzzHost host;
  return host;
}

// The start directory is read before tree_ is constructed, because members are initialized in
// declaration order and the tree changes the current directory.
FuzzHost::FuzzHost() : startDirectory_(fs::current_path().string()) {
  // Nothing the program prints is of interest here.
  static std::istringstream input;
  // A stream without a buffer is in a failed state from the start, so whatever is written to it is
  // dropped.
  static std::ostream discard(nullptr);
  SetConsoleStreamsForTesting(&input, &discard, &discard);
  // The stamps below are relative to this day (stamp 2708).
  FixLocalDateForTesting(CalendarDate{1994, 6, 1});
  setenv("GTPATH", root().c_str(), 1);
  setenv("VANTREL_DRIVE_M", root().c_str(), 1);

  WriteHostFiles();
  Write("VANTREL.TXT", JoinDosLines(kHeaderTextLines) + "\x1A" + "never copied\r\n");
  // Each name holds the stamp, the tag's last three characters and, as extension, its first three.
  // Against day 2708 the ages are 3, 2, 8, 108 and 1 days, so only EDEADEC is past the limit of
  // 14. ENEVERA gets no file and keeps stamp "0000".
  for (const char* stamp :
       {"F2705MYU.EFR", "F2706OUX.ETO", "F2700ILB.EAV", "F2600DEC.EDE", "F2707NSR.ESP"}) {
    Write(std::string("MAILIN/") + stamp, "");
  }
  tree_.MakeDirectory("BASE/GTMSGS");
  tree_.MakeDirectory("RUN");
  fs::current_path(startDirectory_);
}

FuzzHost::RunScope::RunScope(const FuzzHost& host) : previous_(fs::current_path().string()) {
  fs::current_path(host.Path("RUN"));
}

// Runs during unwinding too, so a run that ends by an exception still gives the directory back.
FuzzHost::RunScope::~RunScope() { fs::current_path(previous_); }

std::vector<std::string> FuzzHost::Entries(std::string_view relative) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Path(relative))) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no defined order; sorting lets callers compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

void FuzzHost::Clear(std::string_view relative) const {
  for (const auto& entry : fs::directory_iterator(Path(relative))) fs::remove_all(entry.path());
}

std::string FuzzHost::VantrelCnf() const {
  // MakeSettings() repeats 14, ROUTING.BBS and M by hand, so change them together.
  return JoinDosLines({"OD=14", "RF=ROUTING.BBS", "MD=M", "VE=15"});
}
std::string FuzzHost::GtCnf() const { return JoinDosLines({"BB=" + root()}); }
std::string FuzzHost::GtmDir() const {
  return JoinDosLines({"1 " + root() + "/MAIL", "2 ~" + root() + "/BASE extra"});
}
// The node is written without padding, while kNode is "045": start-up has to deliver three
// characters.
std::string FuzzHost::Schedule() { return JoinDosLines({"NET 123", "NODE 45"}); }

std::string FuzzHost::EchoListBbs() {
  return JoinDosLines({
      "EFROMYU+ From-you echo description",
      "ETOYOUX  To-you echo description",
      "EAVAILB  Available echo description",
      "EDEADEC  Dead echo description",
  });
}

std::string FuzzHost::RoutingBbs() {
  return JoinDosLines({
      "; routing of the fuzz host",
      "ROUTING INSTRUCTIONS",
      "x EFROMYU y 123/001",
      "x ETOYOUX y 123/002",
      "x EAVAILB y 123/003",
      "x ESPONSR",
      "x EDEADEC y 123/004",
      "x ENEVERA y 123/005",
      "END",
  });
}

// VANTREL.TXT and the MAILIN files are written by the constructor alone and are not restored here.
void FuzzHost::WriteHostFiles() const {
  Write("VANTREL.CNF", VantrelCnf());
  Write("SCHEDULE.BBS", Schedule());
  Write("GT.CNF", GtCnf());
  Write("GTMDIR.BBS", GtmDir());
  Write("ECHOLIST.BBS", EchoListBbs());
  Write("ROUTING.BBS", RoutingBbs());
}

Settings FuzzHost::MakeSettings(std::string_view hostVersion) const {
  Settings settings;
  settings.routingFileName = "ROUTING.BBS";
  settings.dayLimit = "14";
  settings.mailDrive = "M";
  settings.net = kNet;
  settings.node = kNode;
  settings.hostVersion = HostVersionNamed(hostVersion);
  settings.messageDirFile = root() + "\\GTMDIR.BBS";
  settings.messageBase = root() + "/BASE";
  settings.hostBaseDir = root();
  settings.gtPath = root();
  settings.echoListPath = root() + "\\ECHOLIST.BBS";
  return settings;
}

std::vector<std::string> SplitDosLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r') {
      line += bytes[i];
      continue;
    }
    lines.push_back(line);
    line.clear();
    // Only one LF is taken: "a\r\r\nb" gives "a", "" and "b".
    if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
  }
  // Text that ends in CR LF therefore yields no extra empty line.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string JoinDosLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::string FirstWord(std::string_view line) {
  // The cut comes first, so a word crossing byte 255 is shortened and one starting later is not
  // found.
  line = line.substr(0, 255);
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return "";
  const std::size_t end = line.find(' ', start);
  return std::string(line.substr(start, end == std::string_view::npos ? end : end - start));
}

std::string FieldText(std::string_view record, std::size_t offset) {
  // The offset must not exceed the record's size, or substr throws.
  const std::string_view field = record.substr(offset, 31);
  const std::size_t nul = field.find('\0');
  return nul == std::string_view::npos ? "" : std::string(field.substr(0, nul));
}

void Broken(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "fuzz property broken: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) {
    std::fprintf(stderr, "  detail:");
    // Unsigned, so that byte FB prints as FB and not sign-extended.
    for (unsigned char c : detail) std::fprintf(stderr, " %02X", c);
    std::fprintf(stderr, "\n");
  }
  std::abort();
}

}  // namespace vantrel::fuzz
