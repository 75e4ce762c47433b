// Benchmark floor: the least work any safe rewrite of the reports must do.
//
//   floor_copy <MESSAGE.CTL> <list of message files>
//
// Reads the control file once in large blocks, then copies every listed
// message file once through a user-space buffer into a temporary file beside
// it, flushes the copy, renames it over the original and flushes the
// directory. The bench runs it under eatmydata for the floor with flushes
// made no-ops and as it is for the durable floor. The files keep their
// contents, so the tree stays as Vantrel left it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kBlock = 1 << 20;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "floor_copy: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

int OpenOrFail(const std::string& path, int flags, mode_t mode = 0) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC, mode);
  if (fd < 0) Fail("cannot open " + path);
  return fd;
}

// Reads fd to its end; writes every block to out unless out is -1.
void Drain(int fd, int out, std::vector<char>& buffer, const std::string& name) {
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got < 0) Fail("cannot read " + name);
    if (got == 0) return;
    for (ssize_t done = 0; out >= 0 && done < got;) {
      const ssize_t put = write(out, buffer.data() + done, static_cast<size_t>(got - done));
      if (put < 0) Fail("cannot write the copy of " + name);
      done += put;
    }
  }
}

void ReplaceWithCopy(const std::string& path, std::vector<char>& buffer) {
  const std::string temporary = path + ".floor";
  const int in = OpenOrFail(path, O_RDONLY);
  const int out = OpenOrFail(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Drain(in, out, buffer, path);
  if (fsync(out) != 0) Fail("cannot flush " + temporary);
  close(out);
  close(in);
  if (rename(temporary.c_str(), path.c_str()) != 0) Fail("cannot rename " + temporary);
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int dir = OpenOrFail(directory, O_RDONLY | O_DIRECTORY);
  if (fsync(dir) != 0) Fail("cannot flush " + directory);
  close(dir);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: floor_copy <MESSAGE.CTL> <list of message files>\n");
    return 2;
  }
  std::vector<char> buffer(kBlock);
  const int control = OpenOrFail(argv[1], O_RDONLY);
  Drain(control, -1, buffer, argv[1]);
  close(control);

  std::ifstream list(argv[2]);
  if (!list) Fail(std::string("cannot open ") + argv[2]);
  for (std::string path; std::getline(list, path);) {
    if (!path.empty()) ReplaceWithCopy(path, buffer);
  }
  return 0;
}
