// The message control scan: walks MESSAGE.CTL record by record, picks the
// echomail report messages not processed yet, rewrites each (report_pass.h)
// and marks its control record with " (NT)".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/control_record.h"
#include "host/progress.h"
#include "host/run_options.h"
#include "host/settings.h"
#include "platform/files/line_stream.h"
#include "platform/files/record_file.h"
#include "platform/files/run_lock.h"
#include "report/report_keeper.h"
#include "report/report_result.h"
#include "report/run_setup.h"

namespace vantrel {

// What a scan gives: each selected report, and the bytes after the last
// whole record of MESSAGE.CTL, left as they are.
struct ScanOutcome {
  std::vector<ReportResult> results;
  std::uint64_t partialRecordBytes = 0;
};

// Reads every record of messageBase + "\MESSAGE.CTL" and rewrites the
// report of each selected one, in file order (report_pass.h: `progress`,
// `keeping` and `shown` are handed on to each pass). At the first selected
// report the tables are built, then the settings checked. Ends the run when
// there is no MESSAGE.CTL.
ScanOutcome ScanControlFile(const Settings& settings, const RunOptions& options, RunMode mode,
                            Progress& progress, ReportKeeper* keeping, ByteSink* shown);

// MESSAGE.CTL of the message base, open for reading and writing under the
// run's exclusive lock (`readOnly`: for reading, under a shared one). Ends
// with FatalError when there is none or another run holds it.
struct LockedControlFile {
  std::optional<RecordFile> file;
  std::optional<RunLock> lock;
};
LockedControlFile OpenLockedControlFile(const Settings& settings, bool readOnly);

// Whether a control record is an echomail report message for this system
// that has not been processed yet.
bool IsUnprocessedReport(const ControlRecord& record, std::string_view reportSubject);

// The subject field with " (NT)" appended, kept inside its 31 bytes.
void MarkSubject(ControlRecord& record);

}  // namespace vantrel
