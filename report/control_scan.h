// The message control scan: walks MESSAGE.CTL record by record, picks the
// echomail report messages not processed yet, runs the report pipeline for
// each and marks its control record with " (NT)".
#pragma once

#include <string_view>

#include "report/report_job.h"

namespace vantrel {

// Reads every record of messageBase + "\MESSAGE.CTL" and runs the pipeline
// for each selected one. Ends the run when there is no MESSAGE.CTL.
void ScanControlFile(ReportJob& job);

// Whether a control record is an echomail report message for this system
// that has not been processed yet.
bool IsUnprocessedReport(const ControlRecord& record, std::string_view reportSubject);

// Appends " (NT)" to the subject of the record just read and writes the
// whole record back in its place.
void RewriteControlRecord(ReportJob& job);

}  // namespace vantrel
