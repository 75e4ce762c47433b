// Benchmark input: writes a large GT16 host tree for timing Vantrel.
//
//   make_host_tree <directory> [--records N] [--reports N] [--lines N]
//                  [--routed N] [--echolist N] [--mailin N]
//
// The tree has the demo's shape: <directory>/c is drive C: (GTPATH=C:\GT),
// <directory>/d the mail drive D: with MAILIN. MESSAGE.CTL holds --records
// records, of which --reports (spread evenly) are echomail reports of this
// system, each in its own .MES file at section 0 to 9 among nine ordinary
// messages, with --lines conference lines. --routed echoes are in
// ROUTING.BBS, --echolist lines in ECHOLIST.BBS (the routed echoes among
// them), --mailin files in MAILIN. Only the message files that hold reports
// are written; <directory>/report-files.txt lists them, one host path a line.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/testing/control_records.h"

namespace {

namespace fs = std::filesystem;

struct Sizes {
  long records = 100000;
  long reports = 1000;
  long lines = 300;
  long routed = 2000;
  long echoList = 5000;
  long mailin = 2000;
};

constexpr char kCheckMark = '\xfb';

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "make_host_tree: " << message << "\n";
  std::exit(2);
}

// Echo i of the echo list: "E" + two letters + "X" + three digits, so that
// the MAILIN name (tag characters 5-7 and 1-3) differs for every echo.
std::string EchoTag(long i) {
  const long group = i / 1000;
  std::string tag = "E";
  tag += static_cast<char>('A' + group / 26 % 26);
  tag += static_cast<char>('A' + group % 26);
  tag += 'X';
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03ld", i % 1000);
  return tag + digits;
}

// Routed echoes are spread over the echo list: echo list entry EchoIndex(r)
// is routed echo r.
long EchoIndex(long routedIndex, const Sizes& sizes) {
  return routedIndex * sizes.echoList / sizes.routed;
}

class DosFile {
 public:
  explicit DosFile(const fs::path& path) : out_(path, std::ios::binary) {
    if (!out_) Fail("cannot create " + path.string());
  }
  DosFile& Line(std::string_view text) {
    out_ << text << "\r\n";
    return *this;
  }
  std::ofstream& Raw() { return out_; }

 private:
  std::ofstream out_;
};

void WriteConfiguration(const fs::path& gt) {
  DosFile(gt / "VANTREL.CNF").Line("OD=14").Line("RF=ROUTING.BBS").Line("MD=D").Line("VE=16");
  DosFile(gt / "SCHEDULE.BBS").Line("ZONE 1").Line("NET 123").Line("NODE 45");
  DosFile(gt / "GT.CNF").Line("SN=Benchmark BBS").Line("BB=C:\\GT");
  DosFile(gt / "GTMDIR.BBS").Line("0 NETMAIL Netmail").Line("1 ~C:\\GT\\MSGS Message base");
}

void WriteEchoList(const fs::path& gt, const Sizes& sizes) {
  DosFile file(gt / "ECHOLIST.BBS");
  char line[128];
  for (long i = 0; i < sizes.echoList; ++i) {
    std::snprintf(line, sizeof line, "%s+ %-28s %-16s  123/100", EchoTag(i).c_str(),
                  ("Conference number " + std::to_string(i)).c_str(), "GTNet backbone");
    file.Line(line);
  }
}

// Routed echo r: sponsored here every tenth, else from the link (123/456),
// from 123/500 or from 123/100.
std::string RouteSource(long r) {
  if (r % 10 == 0) return "";
  static const char* const kSources[] = {"123/456", "123/456", "123/500", "123/100"};
  return kSources[r % 4];
}

void WriteRouting(const fs::path& gt, const Sizes& sizes) {
  DosFile file(gt / "ROUTING.BBS");
  file.Line("NETMAIL ROUTING").Line("ROUTE ALL VIA 123/100").Line("END").Line("");
  file.Line("ROUTING INSTRUCTIONS");
  for (long r = 0; r < sizes.routed; ++r) {
    const std::string source = RouteSource(r);
    const std::string tag = EchoTag(EchoIndex(r, sizes));
    file.Line(source.empty() ? "ECHO " + tag : "ECHO " + tag + " FROM " + source + " TO 123/456");
  }
  file.Line("END");
}

// MAILIN files go to the first nine tenths of the routed echoes, round
// robin, so the rest never arrived and the first ones have several files.
// The four digits after the F are the arrival stamp, 1000 to 9998.
void WriteMailin(const fs::path& mailin, const Sizes& sizes) {
  const long receiving = std::max(1L, sizes.routed * 9 / 10);
  for (long f = 0; f < sizes.mailin; ++f) {
    const std::string tag = EchoTag(EchoIndex(f % receiving, sizes));
    char name[32];
    std::snprintf(name, sizeof name, "F%04ld%s.%s", 1000 + f * 37 % 8999, tag.substr(4, 3).c_str(),
                  tag.substr(0, 3).c_str());
    DosFile(mailin / name).Line("Echomail for " + tag);
  }
}

void WriteOrdinaryMessage(DosFile& file, long number) {
  file.Line("Hello all,")
      .Line("this is message " + std::to_string(number) + " of the benchmark message base.")
      .Line("It says nothing much, in about the length of a real message,")
      .Line("so that the sections around each report are not empty.")
      .Line("")
      .Line("--- GT 16.00")
      .Line(" * Origin: Benchmark BBS (123/45)");
}

void WriteReport(DosFile& file, long report, const Sizes& sizes) {
  file.Line(" ECHOMAIL REPORT for Northgate Hub")
      .Line(" Your ECHOMAIL link is 123/456.")
      .Line("")
      .Line("Conferences available at 123/45 for 123/456:")
      .Line(" Stat    Echo ID        Description");
  std::string line;
  for (long j = 0; j < sizes.lines; ++j) {
    // One line in twenty names an echo that is listed but not routed.
    const long routed = (report * 7 + j * 13) % sizes.routed;
    const long echo =
        j % 20 == 19 ? (EchoIndex(routed, sizes) + 1) % sizes.echoList : EchoIndex(routed, sizes);
    line.assign("   ");
    line += j % 3 == 0 ? kCheckMark : ' ';
    line += "    " + EchoTag(echo) + "        CONFERENCE " + std::to_string(echo);
    file.Line(line);
  }
  file.Line("").Line("Conferences listed: " + std::to_string(sizes.lines)).Line("");
  file.Line("--- GT 16.00").Line(" * Origin: Benchmark BBS (123/45)");
}

// One 128-byte MESSAGE.CTL record.
void WriteControlRecord(std::ofstream& out, unsigned number, std::string_view first,
                        std::string_view second, std::string_view subject) {
  const std::string record = vantrel::testing::ControlRecordBytes(
      {.number = static_cast<std::uint16_t>(number),
       .firstName = first.substr(0, 30),
       .secondName = second.substr(0, 30),
       .subject = subject.substr(0, 30)});
  out.write(record.data(), static_cast<std::streamsize>(record.size()));
}

// Report k is message 10k + 1 + k mod 10: file k + 1, section k mod 10.
void WriteMessageBase(const fs::path& base, const fs::path& listPath, const Sizes& sizes) {
  std::ofstream control(base / "MESSAGE.CTL", std::ios::binary);
  std::ofstream list(listPath);
  if (!control || !list) Fail("cannot create MESSAGE.CTL or the list of report files");
  long nextReport = 0;
  for (long i = 0; i < sizes.records; ++i) {
    const bool isReport = nextReport < sizes.reports &&
                          i == (2 * nextReport + 1) * sizes.records / (2 * sizes.reports);
    if (!isReport) {
      const unsigned number = static_cast<unsigned>(i % 65535 + 1);
      if (i % 7 == 0) {
        WriteControlRecord(control, number, "NETMAIL SYSTEM", "SYSOP", "Mail packet received");
      } else {
        WriteControlRecord(control, number, "User " + std::to_string(i % 500), "All",
                           "Message " + std::to_string(i));
      }
      continue;
    }
    const long k = nextReport++;
    const long section = k % 10;
    WriteControlRecord(control, static_cast<unsigned>(10 * k + 1 + section), "NETMAIL SYSTEM",
                       "SYSOP", "123/045 - ECHOMAIL REPORT");
    char name[32];
    std::snprintf(name, sizeof name, "%05ld.MES", k + 1);
    const fs::path path = base / "GTMSGS" / name;
    DosFile file(path);
    for (long s = 0; s < 10; ++s) {
      file.Line("\x18SOM" + std::to_string(s));
      if (s == section) {
        WriteReport(file, k, sizes);
      } else {
        WriteOrdinaryMessage(file, 10 * k + 1 + s);
      }
    }
    list << fs::absolute(path).string() << "\n";
  }
}

long NumberArgument(const char* text, const std::string& option) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0) Fail("bad number for " + option);
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  Sizes sizes;
  std::string directory;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    long* target = word == "--records"    ? &sizes.records
                   : word == "--reports"  ? &sizes.reports
                   : word == "--lines"    ? &sizes.lines
                   : word == "--routed"   ? &sizes.routed
                   : word == "--echolist" ? &sizes.echoList
                   : word == "--mailin"   ? &sizes.mailin
                                          : nullptr;
    if (target != nullptr) {
      if (++i == argc) Fail("missing number after " + word);
      *target = NumberArgument(argv[i], word);
    } else if (directory.empty() && !word.starts_with("--")) {
      directory = word;
    } else {
      Fail("unknown argument " + word);
    }
  }
  if (directory.empty()) Fail("usage: make_host_tree <directory> [--records N] ...");
  if (sizes.reports > sizes.records || sizes.reports > 6552) Fail("too many reports");
  if (sizes.routed < 1 || sizes.echoList < sizes.routed) Fail("need 1 <= routed <= echolist");

  const fs::path root = directory;
  const fs::path gt = root / "c" / "GT";
  fs::create_directories(gt / "MSGS" / "GTMSGS");
  fs::create_directories(root / "d" / "MAILIN");
  WriteConfiguration(gt);
  WriteEchoList(gt, sizes);
  WriteRouting(gt, sizes);
  WriteMailin(root / "d" / "MAILIN", sizes);
  WriteMessageBase(gt / "MSGS", root / "report-files.txt", sizes);
  return 0;
}
