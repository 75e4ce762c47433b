// The host's message control file, MESSAGE.CTL: opened and locked for one
// run, its records selected (the echomail reports not processed yet) and
// marked as processed (" (NT)" after the subject). The scan of a run and
// the undo both go through here.
//
//   LockedControlFile control = OpenLockedControlFile(settings, access);
//   ... IsUnprocessedReport(record, ReportSubject(settings)) ...
//   MarkRecord(*control.file, record, index);       // a run
//   RewriteSubject(*control.file, index, subject);  // an undo
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/control_record.h"
#include "host/settings.h"
#include "platform/files/record_file.h"
#include "platform/files/run_lock.h"

namespace vantrel {

// Bits of the flags byte that tell this program to leave a record alone,
// whatever its names and subject.
inline constexpr std::uint8_t kLeaveAloneFlagLow = 0x10;
inline constexpr std::uint8_t kLeaveAloneFlagHigh = 0x20;

enum class ControlAccess {
  kReadWrite,  // a run that writes: under the run's exclusive lock
  kReadOnly,   // a dry run: under a shared lock, beside other readers
};

// MESSAGE.CTL of the message base, open and locked. Ends with FatalError
// when there is none, and through EndControlFileInUse when another run
// holds it.
struct LockedControlFile {
  std::optional<RecordFile> file;
  std::optional<RunLock> lock;
};
LockedControlFile OpenLockedControlFile(const Settings& settings, ControlAccess access);

// The one refusal of a lock that another run holds, for every command that
// takes it (a run, a dry run, a check, an undo): "MESSAGE.CTL is in use by
// another Vantrel run", exit code 75, so a wrapper can tell "try later"
// from "mend something".
[[noreturn]] void EndControlFileInUse();

// The subject this system's echomail reports carry: "NNN/NNN - ECHOMAIL
// REPORT" with its own net and node.
std::string ReportSubject(const Settings& settings);

// Whether a control record is an echomail report message for this system
// that has not been processed yet.
bool IsUnprocessedReport(const ControlRecord& record, std::string_view reportSubject);

// The subject field with " (NT)" appended, kept inside its 31 bytes.
void MarkSubject(ControlRecord& record);
// The 31 bytes a subject field becomes when marked.
std::string MarkedSubject(std::string_view subjectField);

// Ends with FatalError "MESSAGE.CTL was replaced during the run" once its
// name no longer leads to the file this run locked: a file renamed over it
// is one that a second run could lock and work on beside this one. Made
// after the lock is taken and before every record write.
void EndUnlessStillLocked(RecordFile& controlFile);

// Writes the subject field of record `index` (its name still leading to
// the locked file); every other byte stays as the host has it now.
void RewriteSubject(RecordFile& controlFile, std::uint64_t index, std::string_view subjectField);
// Record `index` marked: its subject as it was when it was selected (in
// `record`), marked.
void MarkRecord(RecordFile& controlFile, const ControlRecord& record, std::uint64_t index);

}  // namespace vantrel
