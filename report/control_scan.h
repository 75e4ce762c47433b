// The message control scan: walks MESSAGE.CTL record by record, picks the
// echomail report messages not processed yet, rewrites each (report_pass.h)
// and marks its control record with " (NT)".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/control_record.h"
#include "host/settings.h"
#include "platform/files/record_file.h"
#include "platform/files/run_lock.h"
#include "report/run_context.h"

namespace vantrel {

// Reads every record of messageBase + "\MESSAGE.CTL" and rewrites the
// report of each selected one, in file order. Ends the run when there is no
// MESSAGE.CTL. Returns what became of each selected report; the bytes after
// the last whole record, left as they are, go to run.partialRecordBytes.
std::vector<ReportResult> ScanControlFile(RunContext& run);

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
