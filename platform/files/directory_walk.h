// The host's files reached component by component from inside the mapped
// drives, never by a name the system resolves twice. Links the sysop set up
// above a drive's directory (the drive itself a link) are followed as the
// system does; below it every directory is opened without following a link,
// and a link met on the way is followed only when its target stays inside
// the directories allowed, checked while the directories are opened.
//
// The calling sequence, for a run:
//   DirectoriesOpenedOnce scope;      // the directories found are kept open
//   WalkedEntry place = WalkTo(hostPath, MappedRoots(), false);
//   ... OpenAt(*place.directory, place.name, ...) and the other *At calls
//   (the scope's end closes every directory it kept)
// Outside a scope each walk opens its directories afresh.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/file_operations.h"

namespace vantrel::file_operations {

// Where a walk ended.
struct WalkedEntry {
  int error = 0;         // the errno value of a failure on the way
  bool outside = false;  // a link (or "..") led out of the directories allowed
  std::shared_ptr<const OpenDirectory> directory;  // holds the last component
  std::string name;                                // the last component
  bool ok() const { return error == 0 && !outside; }
};

// The directories the host's files may be reached in: every mapped drive's
// directory (VANTREL_DRIVE_A to VANTREL_DRIVE_Z) and the host root given
// below (GTPATH when it is a host path). While a DirectoriesOpenedOnce
// scope lives they are read once and kept until the settings below the
// environment or the host root change.
std::vector<std::string> MappedRoots();
void SetHostRoot(std::string hostPath);

// Walks to the entry `hostPath` names: from the longest of `roots` that
// holds it, each directory below it opened without following links, a link
// on the way (and the last component itself when `followLast`) followed
// only while its target stays inside one of `roots`, at most 40 links a
// walk (then ELOOP). A path in none of the roots is walked from its own
// directory, opened as named.
WalkedEntry WalkTo(const std::string& hostPath, const std::vector<std::string>& roots,
                   bool followLast);

// While one lives, every directory a walk opens is kept open and found
// again by the same path: each directory of a run is opened once.
class DirectoriesOpenedOnce {
 public:
  // 0 while none lives, else a number no earlier scope had: what is kept
  // beside the directories (their DOS names resolved) lives as long.
  static std::uint64_t Current();

  DirectoriesOpenedOnce();
  ~DirectoriesOpenedOnce();
  DirectoriesOpenedOnce(const DirectoriesOpenedOnce&) = delete;
  DirectoriesOpenedOnce& operator=(const DirectoriesOpenedOnce&) = delete;
};

}  // namespace vantrel::file_operations
