// The walk to a host file from inside the mapped drives (see
// directory_walk.h).
#include "platform/files/directory_walk.h"

#include <errno.h>

#include <deque>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/process/environment.h"

namespace vantrel::file_operations {

namespace {

constexpr int kLinkLimit = 40;

using Directory = std::shared_ptr<const OpenDirectory>;

// The directories kept open while a scope lives, by what found them.
struct Kept {
  int scopes = 0;
  std::uint64_t scope = 0;  // the number of the outermost scope alive
  std::uint64_t scopesMade = 0;
  std::unordered_map<std::string, Directory> directories;
  std::unordered_map<std::string, std::optional<std::string>> realRoots;
  // MappedRoots() as the scope found it, and the settings it was read under.
  std::optional<std::vector<std::string>> mappedRoots;
  std::uint64_t mappedRootsSettings = 0;
};

Kept& TheKept() {
  static Kept kept;
  return kept;
}

std::string& HostRoot() {
  static std::string root;
  return root;
}

std::string Trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Whether `path` is `root` or lies below it; `rest` is what follows it.
bool Below(const std::string& path, const std::string& root, std::string& rest) {
  if (root.empty() || path.compare(0, root.size(), root) != 0) return false;
  if (path.size() == root.size()) {
    rest.clear();
    return true;
  }
  if (root == "/") {
    rest = path.substr(1);
    return true;
  }
  if (path[root.size()] != '/') return false;
  rest = path.substr(root.size() + 1);
  return true;
}

void PrependComponents(std::string_view text, std::deque<std::string>& pending) {
  std::deque<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(start, end - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  pending.insert(pending.begin(), parts.begin(), parts.end());
}

std::string LastComponent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A directory opened by its path (links followed), kept when a scope lives.
Directory OpenByPath(const std::string& path, int& error) {
  Kept& kept = TheKept();
  const std::string key = "\n" + path;
  if (kept.scopes > 0) {
    auto it = kept.directories.find(key);
    if (it != kept.directories.end()) return it->second;
  }
  auto opened = std::make_shared<OpenDirectory>();
  error = OpenDirectoryAt(nullptr, path, *opened);
  if (error != 0) return nullptr;
  if (kept.scopes > 0) kept.directories.emplace(key, opened);
  return opened;
}

// The real path of a root, so that a link naming the drive's real
// directory counts as inside it.
const std::optional<std::string>& RealRoot(const std::string& root) {
  Kept& kept = TheKept();
  auto it = kept.realRoots.find(root);
  if (it == kept.realRoots.end() || kept.scopes == 0) {
    it = kept.realRoots.insert_or_assign(root, RealPath(root)).first;
  }
  return it->second;
}

// The root of `roots` that holds `path`, the longest, as written or else
// by its real path.
std::optional<std::string> RootHolding(const std::string& path,
                                       const std::vector<std::string>& roots, std::string& rest) {
  std::optional<std::string> best;
  std::string candidateRest;
  for (int real = 0; real < 2 && !best; ++real) {
    for (const std::string& root : roots) {
      const std::optional<std::string> form = real ? RealRoot(root) : std::optional(root);
      if (!form || !Below(path, *form, candidateRest) || (best && form->size() <= best->size())) {
        continue;
      }
      best = *form;
      rest = candidateRest;
    }
  }
  return best;
}

std::string KeyOf(const std::vector<std::string>& roots, const std::string& directory) {
  std::string key;
  for (const std::string& root : roots) key.append(root).push_back('\n');
  key.push_back('\0');
  return key + directory;
}

// One walk: the directories opened from the root down, with their names.
class Walk {
 public:
  Walk(const std::vector<std::string>& roots, bool followLast)
      : roots_(roots), followLast_(followLast) {}

  WalkedEntry From(const std::string& root, const std::string& rest) {
    if (!Restart(root)) return result_;
    PrependComponents(rest, pending_);
    if (pending_.empty()) return AtRootItself(root);
    while (!pending_.empty()) {
      const std::string component = std::move(pending_.front());
      pending_.pop_front();
      if (component == "..") {
        if (stack_.size() > 1) {
          stack_.pop_back();
          names_.pop_back();
        } else if (!LeaveRoot()) {
          return result_;
        }
        continue;
      }
      if (!Step(component)) return result_;
    }
    // The walk ended on a directory (a path ending in ".." or a link to a
    // directory): its entry in the directory above.
    if (stack_.size() == 1) return Outside();
    result_.name = names_.back();
    stack_.pop_back();
    result_.directory = stack_.back();
    return result_;
  }

 private:
  // ".." at the root's own directory: what is left of the walk, read from
  // the directory above the root's real place, must lie in a root again.
  bool LeaveRoot() {
    const std::optional<std::string>& real = RealRoot(rootPath_);
    if (!real || *real == "/") return LeadsOutside();
    // Only the leading ".." are taken as written: further down they are
    // walked below the root the path falls in.
    std::string path = ParentOf(*real);
    while (!pending_.empty() && pending_.front() == "..") {
      path = ParentOf(path);
      pending_.pop_front();
    }
    for (const std::string& component : pending_) path += (path == "/" ? "" : "/") + component;
    pending_.clear();
    return RestartAt(path);
  }

  // Goes on at an absolute path, from the root that holds it.
  bool RestartAt(const std::string& path) {
    std::string rest;
    const std::optional<std::string> root = RootHolding(path, roots_, rest);
    if (!root) return LeadsOutside();
    if (!Restart(*root)) return false;
    PrependComponents(rest, pending_);
    return true;
  }

  bool Restart(const std::string& root) {
    rootPath_ = root;
    stack_.clear();
    names_.clear();
    Directory opened = OpenByPath(root, result_.error);
    if (!opened) return false;
    stack_.push_back(std::move(opened));
    names_.push_back(LastComponent(root));
    return true;
  }

  // One component: a directory to go into, the last entry, or a link.
  // False when the walk ends here.
  bool Step(const std::string& component) {
    const bool last = pending_.empty();
    if (last && !followLast_) return Ends(component);
    if (!last) {
      Directory next = KeptBelow(component);
      int error = 0;
      if (!next) {
        auto opened = std::make_shared<OpenDirectory>();
        error = OpenDirectoryAt(stack_.back().get(), component, *opened);
        if (error == 0) Keep(component, next = std::move(opened));
      }
      if (next) {
        stack_.push_back(std::move(next));
        names_.push_back(component);
        return true;
      }
      if (error != ELOOP && error != ENOTDIR) return Fails(error);
    }
    std::string target;
    const int error = ReadLinkAt(*stack_.back(), component, target);
    if (error == EINVAL || (error == ENOENT && last)) {
      return last ? Ends(component) : Fails(ENOTDIR);
    }
    if (error == kLinkNeverFollowed) return LeadsOutside();
    if (error != 0) return Fails(error);
    if (++links_ > kLinkLimit) return Fails(ELOOP);
    if (target.empty()) return Fails(ENOENT);
    if (target[0] == '/') return RestartAt(target);
    PrependComponents(target, pending_);
    return true;
  }

  // Directories reached from the root by plain names, no link on the way,
  // are kept (while a scope lives) under the path the walk took.
  std::string KeyBelow(const std::string& component) const {
    std::string path = rootPath_;
    for (std::size_t i = 1; i < names_.size(); ++i) path.append("/").append(names_[i]);
    return KeyOf(roots_, path + "/" + component);
  }
  Directory KeptBelow(const std::string& component) const {
    const Kept& kept = TheKept();
    if (kept.scopes == 0 || links_ > 0) return nullptr;
    auto it = kept.directories.find(KeyBelow(component));
    return it == kept.directories.end() ? nullptr : it->second;
  }
  void Keep(const std::string& component, const Directory& directory) const {
    Kept& kept = TheKept();
    if (kept.scopes > 0 && links_ == 0) kept.directories.emplace(KeyBelow(component), directory);
  }

  WalkedEntry AtRootItself(const std::string& root) {
    Directory above = OpenByPath(ParentOf(root), result_.error);
    if (!above) return result_;
    result_.directory = std::move(above);
    result_.name = LastComponent(root);
    return result_;
  }

  bool Ends(const std::string& component) {
    result_.directory = stack_.back();
    result_.name = component;
    return false;
  }
  bool Fails(int error) {
    result_.error = error;
    return false;
  }
  WalkedEntry Outside() {
    result_.outside = true;
    return result_;
  }
  bool LeadsOutside() {
    result_.outside = true;
    return false;
  }

  const std::vector<std::string>& roots_;
  const bool followLast_;
  std::string rootPath_;
  std::vector<Directory> stack_;
  std::vector<std::string> names_;
  std::deque<std::string> pending_;
  int links_ = 0;
  WalkedEntry result_;
};

// The roots as the settings give them now.
std::vector<std::string> RootsNow() {
  std::vector<std::string> roots;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string value = EnvironmentValue(std::string("VANTREL_DRIVE_") + letter);
    if (!value.empty()) roots.push_back(Trimmed(std::move(value)));
  }
  if (!HostRoot().empty()) roots.push_back(Trimmed(HostRoot()));
  return roots;
}

}  // namespace

// The 26 drive settings are looked up once a scope, not on every walk. The
// roots depend on the environment, the settings below it and the host root:
// a replacement of those settings (start-up's settings file and DOSBox
// mounts) and SetHostRoot drop the kept roots, and so does the scope's end.
// The program never sets a variable of its own environment, so within a
// scope the environment stays as the scope found it; whatever sets one
// between runs (a test) does so outside the run's scope, and the next scope
// reads the roots afresh. Outside a scope every call reads them.
std::vector<std::string> MappedRoots() {
  Kept& kept = TheKept();
  if (kept.scopes == 0) return RootsNow();
  if (!kept.mappedRoots || kept.mappedRootsSettings != SettingsBelowReplaced()) {
    kept.mappedRoots = RootsNow();
    kept.mappedRootsSettings = SettingsBelowReplaced();
  }
  return *kept.mappedRoots;
}

void SetHostRoot(std::string hostPath) {
  if (hostPath == HostRoot()) return;
  HostRoot() = std::move(hostPath);
  TheKept().mappedRoots.reset();
}

WalkedEntry WalkTo(const std::string& hostPath, const std::vector<std::string>& roots,
                   bool followLast) {
  Kept& kept = TheKept();
  const std::string parent = ParentOf(hostPath);
  const std::string key = KeyOf(roots, parent);
  if (kept.scopes > 0 && !followLast) {
    auto it = kept.directories.find(key);
    if (it != kept.directories.end()) {
      WalkedEntry entry;
      entry.directory = it->second;
      entry.name = LastComponent(hostPath);
      return entry;
    }
  }
  std::string rest;
  const std::optional<std::string> root = RootHolding(hostPath, roots, rest);
  WalkedEntry entry;
  if (!root) {
    // Not below a mapped drive: the directory as named, as the system finds it.
    std::string real = hostPath;
    if (followLast) real = RealPath(hostPath).value_or(hostPath);
    entry.directory = OpenByPath(ParentOf(real), entry.error);
    entry.name = LastComponent(real);
    return entry;
  }
  entry = Walk(roots, followLast).From(*root, rest);
  if (entry.ok() && !followLast && kept.scopes > 0) kept.directories.emplace(key, entry.directory);
  return entry;
}

DirectoriesOpenedOnce::DirectoriesOpenedOnce() {
  Kept& kept = TheKept();
  if (kept.scopes++ == 0) kept.scope = ++kept.scopesMade;
}

std::uint64_t DirectoriesOpenedOnce::Current() { return TheKept().scope; }

DirectoriesOpenedOnce::~DirectoriesOpenedOnce() {
  Kept& kept = TheKept();
  if (--kept.scopes == 0) {
    kept.scope = 0;
    HostRoot().clear();
    kept.directories.clear();
    kept.realRoots.clear();
    kept.mappedRoots.reset();
  }
}

}  // namespace vantrel::file_operations
