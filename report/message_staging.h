// Staging of one report message: the message file copied into the Work file,
// the message's own lines into the Extract file, and at the end the Final
// file written back over the message file. Message files and the work files
// made from them are carried whole (no line cut, Ctrl-Z an ordinary byte).
#pragma once

#include <string>

#include "report/report_job.h"

namespace vantrel {

// Sets fileNumber, sectionNumber (GT16) and fileNumberText from the control
// record's message number and copies the message file into the Work file.
// An unknown host version or a missing message file ends the run.
void StageMessageFile(ReportJob& job);

// Copies the message's own lines into the Extract file and decides
// job.outcome: a report without a complete conference table (or a GT16 file
// without the message's section) is left unchanged, with a line for
// job.closingLines; a table already in the rebuilt layout is not rebuilt.
void ExtractSection(ReportJob& job);

// Removes the Work and Extract files, writes the Final file safely over the
// message file and removes the Final file.
void ReplaceMessageFile(ReportJob& job);

// Removes the Work and Extract files of a report that is not rebuilt (those
// that exist).
void RemoveStagingFiles(const ReportJob& job);

// The message file of the report in hand, as a DOS name:
// messageBase + "\GTMSGS\" + fileNumberText + messageExt.
std::string MessageFileName(const ReportJob& job);

}  // namespace vantrel
