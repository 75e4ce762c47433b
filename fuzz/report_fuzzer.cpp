// Fuzz target: the report pipeline on arbitrary message-file bytes.
//
// The first input byte picks the layout and options (bit 0: GT16, bit 1:
// SHOWNONE, bit 2: NOECHONAME, the rest: the GT16 section); the other bytes
// are the message file. One control record names the message. Afterwards
// the message file is either exactly as it was, or rewritten with every
// line before the old table, the table's closing line, every line after it
// and every other GT16 section as they were.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/report_model.h"
#include "host/progress.h"
#include "host/run_options.h"
#include "report/control_scan.h"
#include "tests/testing/control_records.h"

namespace vantrel::fuzz {
namespace {

std::string ControlRecordFor(std::uint16_t number) {
  return testing::ControlRecordBytes(
      {.number = number, .subject = kPlainReportSubject, .filler = '\x5A'});
}

}  // namespace
}  // namespace vantrel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantrel;
  using namespace vantrel::fuzz;
  if (size == 0) return 0;
  FuzzHost& host = FuzzHost::Instance();
  const std::uint8_t choice = data[0];
  const bool gt16 = (choice & 1) != 0;
  const int section = (choice >> 3) % 10;
  const std::string message(reinterpret_cast<const char*>(data) + 1, size - 1);

  const Settings settings = host.MakeSettings(gt16 ? "16" : "15");
  RunOptions options;
  options.showNone = (choice & 2) != 0;
  options.showEchoNames = (choice & 4) == 0;
  const std::string messageName = gt16 ? "00001.MES" : "00012.MSG";
  const std::string messagePath = "BASE/GTMSGS/" + messageName;
  const std::string record = ControlRecordFor(static_cast<std::uint16_t>(gt16 ? section + 1 : 12));
  host.Clear("BASE/GTMSGS");
  host.Clear("RUN");
  host.Write(messagePath, message);
  host.Write("BASE/MESSAGE.CTL", record);

  SilentProgress progress;
  std::vector<ReportResult> results;
  const auto end = testing::EndOf([&] {
    const FuzzHost::RunScope inRun(host);
    results =
        ScanControlFile(settings, options, RunMode::kNormal, progress, nullptr, nullptr).results;
  });
  if (end) Broken("the run ended early: " + end->line);

  const Expectation e = Expect(SplitDosLines(message), gt16, section, settings);
  const std::string after = host.Read(messagePath);
  const std::string control = host.Read("BASE/MESSAGE.CTL");
  Require(host.Entries("RUN").empty(), "a file left in the current directory");
  Require(results.size() == 1, "not one result for the one selected report");
  const ReportResult& result = results.front();
  Require(result.messageFile == messageName, "result names another message file",
          result.messageFile);
  Require(host.Entries("BASE/GTMSGS") == std::vector<std::string>{messageName},
          "stray file next to the message file");

  std::string marked = record;
  marked.replace(65, 21, std::string(kPlainReportSubject) + " (NT)" + '\0');
  if (!e.unchangedReason.empty()) {
    Require(after == message, "incomplete report was changed");
    Require(control == record, "control record of an unchanged report was changed");
    Require(result.outcome == ReportOutcome::kLeftUnchanged && result.reason == e.unchangedReason,
            "not left unchanged for its reason", result.reason);
    return 0;
  }
  Require(result.outcome ==
              (e.alreadyRebuilt ? ReportOutcome::kAlreadyRebuilt : ReportOutcome::kRebuilt),
          "wrong outcome for a handled report");
  Require(control == marked, "control record not marked as it should be");
  if (e.alreadyRebuilt) {
    Require(after == message, "an already rebuilt report was rebuilt again");
    return 0;
  }
  const std::vector<std::string> out = SplitDosLines(after);
  Require(JoinDosLines(out) == after, "rewritten message has a line without CR LF");
  CheckRewritten(SplitDosLines(message), out, e, settings, options.showNone);
  return 0;
}
