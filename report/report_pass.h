// One pass of one report message, in four steps: read (its message file
// once, line by line, finding the section, the conference table and the
// already-rebuilt test, classifying the table and writing the new message as
// it goes: new_message.h); left unchanged (no section or no table: nothing
// was written); show (a dry run); replace (the new message takes the message
// file's place). Nothing is written anywhere else.
#pragma once

#include <cstdint>
#include <string>

#include "host/control_record.h"
#include "host/progress.h"
#include "host/settings.h"
#include "platform/files/line_stream.h"
#include "report/report_batch.h"
#include "report/report_keeper.h"
#include "report/report_result.h"
#include "report/report_tables.h"
#include "report/run_setup.h"

namespace vantrel {

// Where a message lives: GT15 keeps one message per file, GT16 ten (file k
// holds messages 10k-9 .. 10k in sections 0 .. 9).
struct MessageLocation {
  std::int32_t fileNumber = 0;
  std::int32_t sectionNumber = 0;  // GT16 only
  std::string leafName;            // e.g. "00012.MSG": the number at least 5 digits
  std::string dosName;             // messageBase + "\GTMSGS\" + leafName
};
MessageLocation LocateMessage(const Settings& settings, std::uint16_t messageNumber);

// Reads the message of one selected control record once, reporting each
// step to `progress`, and rebuilds it: a normal run's rebuilt report comes
// with its new message waiting for a commit (report_batch.h), nothing
// replaced yet; a dry run shows the new text on `shown` instead. `keeping`
// (null: none) takes a leftover found under the temporary name. A message
// file that waits in `batch` (null: none) under another name is closed
// unread (waitsForBatch). The record itself is not touched.
ReportReading ReadReport(const RunSetup& setup, ReportTables& tables, Progress& progress,
                         ReportKeeper* keeping, ByteSink* shown, const ControlRecord& record,
                         std::int64_t index, const ReportBatch* batch = nullptr);

// ReadReport with its commit, alone: the old bytes of a replaced message
// file kept in `keeping` (null: nowhere). A file the host changed before it
// could be replaced is read again, at most three readings in all counting
// `readingsDone` (a batch's reading), then left as it is.
ReportResult RewriteReport(const RunSetup& setup, ReportTables& tables, Progress& progress,
                           ReportKeeper* keeping, ByteSink* shown, const ControlRecord& record,
                           std::int64_t index, int readingsDone = 0);

}  // namespace vantrel
