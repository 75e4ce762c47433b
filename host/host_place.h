// A place in the host's file tree by both of its names: the DOS name the
// host's files and this program's messages use ("D:\MSGS\VANTREL.OLD"), and
// the host path the system opens ("/srv/dos/d/MSGS/VANTREL.OLD"). Each name
// is a type of its own, so one cannot be passed where the other is meant;
// each makes a child of itself with its own separator.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/files/dos_names.h"

namespace vantrel {

class DosName {
 public:
  explicit DosName(std::string name) : name_(std::move(name)) {}
  DosName Child(std::string_view leaf) const { return DosName(name_ + "\\" + std::string(leaf)); }
  const std::string& str() const { return name_; }

 private:
  std::string name_;
};

class HostPathName {
 public:
  explicit HostPathName(std::string path) : path_(std::move(path)) {}
  HostPathName Child(std::string_view leaf) const {
    return HostPathName(path_ + "/" + std::string(leaf));
  }
  const std::string& str() const { return path_; }

 private:
  std::string path_;
};

struct HostPlace {
  // The place a DOS name names (matched without regard to case); nullopt
  // when the name names no file.
  static std::optional<HostPlace> Resolve(const DosName& dos) {
    std::optional<std::string> path = HostPath(dos.str());
    if (!path) return std::nullopt;
    return HostPlace{dos, HostPathName(std::move(*path))};
  }
  // A child this program names itself, so both names take the leaf as
  // written (no lookup of its case).
  HostPlace Child(std::string_view leaf) const { return {dos.Child(leaf), host.Child(leaf)}; }

  DosName dos;
  HostPathName host;
};

}  // namespace vantrel
