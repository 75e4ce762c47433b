// Shared test fixtures (see fixtures.h).
#include "tests/testing/fixtures.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#ifndef _WIN32
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif
#ifdef _WIN32
#include "platform/process/windows_text_win32.h"
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/process/environment.h"
#include "platform/process/shown_text.h"
#include "platform/screen/console.h"

namespace vantrel::testing {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// A new directory under the temporary directory (Windows has no mkdtemp).
std::string MakeTemporaryDirectory() {
  // create_directory gives false for a name already taken, so a clash with another run just moves
  // on to the next attempt number.
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    const std::string name = "vantrel-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(GetTickCount64() % 100000) + "-" +
                             std::to_string(attempt);
    const fs::path path = fs::temp_directory_path() / name;
    std::error_code error;
    // With "/" between components, as the program builds host paths.
    if (fs::create_directory(path, error)) return path.generic_string();
  }
  throw std::runtime_error("cannot make a temporary directory");
}

// Names and environment values are code page 437 bytes, as the program
// reads them (a std::filesystem::path made of bytes takes the ANSI code page).
fs::path SystemPath(const std::string& path) { return windows::WideFromCp437(path); }

std::string BytesOf(const fs::path& path) {
  // A name that cannot be turned into code page 437 comes back as "?".
  return windows::Cp437FromWide(path.generic_wstring()).value_or("?");
}

void SetVariable(const std::string& name, const std::optional<std::string>& value) {
  // A null value removes the variable, which differs from setting it to an empty text.
  SetEnvironmentVariableW(windows::WideFromCp437(name).c_str(),
                          value ? windows::WideFromCp437(*value).c_str() : nullptr);
}
#else
fs::path SystemPath(const std::string& path) { return path; }

std::string BytesOf(const fs::path& path) { return path.generic_string(); }

std::string MakeTemporaryDirectory() {
  // mkdtemp replaces the X's in place, so the pattern must be a writable string and afterwards
  // holds the real directory name.
  std::string pattern = (fs::temp_directory_path() / "vantrel-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

void SetVariable(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}
#endif

}  // namespace

TempTree::TempTree() {
  root_ = MakeTemporaryDirectory();
  // The old directory must be read before the change. The current directory belongs to the whole
  // process, so nested trees have to end in reverse order.
  previousDirectory_ = fs::current_path().string();
  fs::current_path(root_);
}

TempTree::~TempTree() {
  std::error_code ignored;
  // Leave the tree first, since Windows does not remove a directory that is in use as the current
  // one. Errors are ignored throughout because a destructor must not throw.
  fs::current_path(previousDirectory_, ignored);
  // Undo permission tricks of tests so that everything can be removed.
  for (auto it = fs::recursive_directory_iterator(root_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // The iterator enters a directory only when it is incremented, so granting the rights here
    // lets the next step read a directory that a test had closed.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(root_, ignored);
}

std::string TempTree::Path(std::string_view relative) const {
  return root_ + "/" + std::string(relative);
}

void TempTree::Write(std::string_view relative, std::string_view bytes) const {
  fs::path path = FileSystemPath(Path(relative));
  fs::create_directories(path.parent_path());
  // Binary mode keeps "\r\n" and other bytes exactly as given, and an existing file is replaced
  // rather than appended to.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + Path(relative));
}

void TempTree::MakeDirectory(std::string_view relative) const {
  fs::create_directories(FileSystemPath(Path(relative)));
}

std::string TempTree::Read(std::string_view relative) const {
  std::ifstream in(FileSystemPath(Path(relative)), std::ios::binary);
  // A missing file throws, so that it cannot pass for an empty one.
  if (!in) throw std::runtime_error("cannot read " + Path(relative));
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempTree::Exists(std::string_view relative) const {
  std::error_code ignored;
  return fs::exists(FileSystemPath(Path(relative)), ignored);
}

std::vector<std::string> TempTree::Names(std::string_view relative) const {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(FileSystemPath(Path(relative)))) {
    names.push_back(BytesOf(entry.path().filename()));
  }
  // Directory iteration has no fixed order; sorting by byte value gives tests a stable list, with
  // capitals before small letters.
  std::sort(names.begin(), names.end());
  return names;
}

fs::path FileSystemPath(const std::string& path) { return SystemPath(path); }

std::string BytesOfPath(const fs::path& path) { return BytesOf(path); }

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  // Read the old value before it is overwritten. An unset variable is kept as nullopt, so the
  // destructor unsets it again.
  previous_ = SystemEnvironmentValue(name_);
  SetVariable(name_, value);
}

ScopedEnv::~ScopedEnv() { SetVariable(name_, previous_); }

CapturedConsole::CapturedConsole(std::string input, ReaderCharset reader)
    : input_(std::move(input)) {
  // The console is given pointers to members of this object, so the destructor has to detach them
  // before the members go. It resets to the defaults, not to an outer capture, so captures must
  // not be nested.
  SetConsoleStreamsForTesting(&input_, &output_, &error_);
  FixLocaleCharsetForTesting(reader);
}

CapturedConsole::~CapturedConsole() {
  SetConsoleStreamsForTesting(nullptr, nullptr, nullptr);
  FixLocaleCharsetForTesting(std::nullopt);
}

std::optional<ProgramEnd> EndOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramEnd& end) {
    return end;
  }
  return std::nullopt;
}

std::string Dos(std::string_view lines) {
  std::string out;
  out.reserve(lines.size() + lines.size() / 16);
  for (char c : lines) {
    // A "\r" goes before each "\n" without looking at what precedes it, so the input must use
    // plain "\n": "A\nB\n" becomes "A\r\nB\r\n", but "\r\n" would become "\r\r\n".
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

namespace {

// Sets or clears the immutable flag; false when that cannot be done.
bool SetImmutableFlag(const std::string& path, bool on) {
#ifdef _WIN32
  // Windows has no such flag.
  (void)path;
  (void)on;
  return false;
#else
  // O_NONBLOCK keeps the open from waiting when the path is a FIFO without a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    // The flags are read first and only one bit is changed, so the file's other attributes
    // survive.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
#endif
}

}  // namespace

// A path is remembered only once its flag is set. Declare the object after the TempTree holding
// the path: it is then destroyed first, and the flag is cleared before the tree is removed.
bool Immutable::Set(const std::string& path) {
  if (!SetImmutableFlag(path, true)) return false;
  paths_.push_back(path);
  return true;
}

Immutable::~Immutable() {
  for (const std::string& path : paths_) SetImmutableFlag(path, false);
}

}  // namespace vantrel::testing
