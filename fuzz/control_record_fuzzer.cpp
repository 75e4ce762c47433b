// Fuzz target: the control-record selection and rewrite on arbitrary
// MESSAGE.CTL bytes (whole 128-byte records, maybe a short tail).
//
// The message file of the first record's number holds a valid report (GT16
// when bit 0 of the first record's byte 127, which the program does not
// read, is set: then all ten sections of that file hold one). Afterwards
// only subject bytes have changed, only in records that pass the selection,
// each into the old subject with " (NT)" and its NUL inside the field, and
// the changed records are the first of the selected ones whose message file
// is there (all of them when the run ended normally): a selected record whose
// message file is missing is passed over and the run goes on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_host.h"
#include "host/progress.h"
#include "host/run_options.h"
#include "report/control_scan.h"

namespace vantrel::fuzz {
namespace {

constexpr std::size_t kRecord = 128;
constexpr std::size_t kSubject = 65;
constexpr std::size_t kField = 31;

std::string Stripped(std::string text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool Selected(std::string_view record) {
  const auto flags = static_cast<std::uint8_t>(record[119]);
  const std::string subject = Stripped(FieldText(record, kSubject));
  return Stripped(Upper(FieldText(record, 3))) == "NETMAIL SYSTEM" &&
         Stripped(Upper(FieldText(record, 34))) == "SYSOP" && (flags & 0x30) == 0 &&
         record[0] == 0 && (subject == kPlainReportSubject || subject == kOwnReportSubject);
}

// The record as its rewrite leaves it: " (NT)" after the subject (the
// subject cut to 25 characters when the whole would not fit), one NUL, the
// rest of the field as it was.
std::string Marked(std::string_view record) {
  const std::string subject = FieldText(record, kSubject);
  std::string marked = subject + " (NT)";
  if (marked.size() > kField - 1) marked = subject.substr(0, kField - 6) + " (NT)";
  std::string result(record);
  result.replace(kSubject, marked.size() + 1, marked + '\0');
  return result;
}

// The name of the message file that holds a record's message.
std::string FileNameOf(std::string_view record, bool gt16) {
  const std::uint16_t number =
      record.size() >= 3 ? static_cast<std::uint16_t>(static_cast<std::uint8_t>(record[1]) |
                                                      static_cast<std::uint8_t>(record[2]) << 8)
                         : 0;
  int fileNumber = number;
  if (gt16) fileNumber = number % 10 == 0 ? number / 10 : number / 10 + 1;
  std::string name = std::to_string(fileNumber);
  name.insert(0, name.size() < 5 ? 5 - name.size() : 0, '0');
  return name + (gt16 ? ".MES" : ".MSG");
}

std::string MessageFileFor(std::string_view control, bool gt16, std::string& name) {
  name = FileNameOf(control, gt16);
  if (!gt16) return ValidReport();
  std::string file;
  for (int section = 0; section < 10; ++section) {
    file += "\x18SOM" + std::to_string(section) + "\r\n" + ValidReport();
  }
  return file;
}

}  // namespace
}  // namespace vantrel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantrel;
  using namespace vantrel::fuzz;
  FuzzHost& host = FuzzHost::Instance();
  const std::string before(reinterpret_cast<const char*>(data), size);
  const bool gt16 = size >= kRecord && (data[kRecord - 1] & 1) != 0;
  std::string messageName;
  const std::string message = MessageFileFor(before, gt16, messageName);
  host.Clear("BASE/GTMSGS");
  host.Clear("RUN");
  host.Write("BASE/GTMSGS/" + messageName, message);
  host.Write("BASE/MESSAGE.CTL", before);

  const Settings settings = host.MakeSettings(gt16 ? "16" : "15");
  RunOptions options;
  SilentProgress progress;
  const auto end = testing::EndOf([&] {
    const FuzzHost::RunScope inRun(host);
    ScanControlFile(settings, options, RunMode::kNormal, progress, nullptr, nullptr);
  });

  const std::string after = host.Read("BASE/MESSAGE.CTL");
  Require(after.size() == before.size(), "MESSAGE.CTL changed its size");
  const std::size_t whole = size / kRecord * kRecord;
  Require(after.compare(whole, std::string::npos, before, whole) == 0, "the short tail changed");
  bool selectedLeftAlone = false;
  for (std::size_t at = 0; at < whole; at += kRecord) {
    const std::string_view old = std::string_view(before).substr(at, kRecord);
    const std::string_view now = std::string_view(after).substr(at, kRecord);
    if (now == old) {
      if (Selected(old) && FileNameOf(old, gt16) == messageName) selectedLeftAlone = true;
      continue;
    }
    Require(FileNameOf(old, gt16) == messageName, "a record marked whose message file is missing",
            old);
    Require(Selected(old), "a record changed that the selection does not take", old);
    Require(!selectedLeftAlone, "a selected record changed after one that was left", old);
    Require(now == Marked(old), "a record changed other than by its subject mark", old);
  }
  Require(end || !selectedLeftAlone, "the run ended normally with a selected record left");
  if (!end) Require(host.Entries("RUN").empty(), "a file left in the current directory");
  return 0;
}
