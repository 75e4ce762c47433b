// The console streams: the process's own, or the ones a test put in.
#include "platform/screen/console.h"

#include <cerrno>
#include <iostream>
#include <streambuf>
#include <string>

#include "platform/process/program_end.h"

namespace vantrel {

namespace {

// Standard output as the program writes it: every byte handed on at once
// to the stream underneath, and the first write or flush that it refuses
// noted with the system's reason (platform/process/program_end.h), so that
// a full disk or a closed pipe is an error and never lost output.
class FaultNotingBuffer : public std::streambuf {
 public:
  void WrapAround(std::streambuf* inner) { inner_ = inner; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
      return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
    }
    errno = 0;
    if (traits_type::eq_int_type(inner_->sputc(traits_type::to_char_type(c)), traits_type::eof())) {
      return Refused();
    }
    return c;
  }
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    errno = 0;
    const std::streamsize taken = inner_->sputn(bytes, count);
    if (taken < count) Refused();
    return taken;
  }
  int sync() override {
    errno = 0;
    if (inner_->pubsync() == 0) return 0;
    Refused();
    return -1;
  }

 private:
  int_type Refused() {
    NoteStandardOutputFault(errno);
    return traits_type::eof();
  }

  std::streambuf* inner_ = nullptr;
};

struct ConsoleStreams {
  std::istream* input = nullptr;
  std::ostream* output = nullptr;
  std::ostream* error = nullptr;
};

ConsoleStreams& Streams() {
  static ConsoleStreams streams;
  return streams;
}

}  // namespace

std::ostream& StandardOutput() {
  static FaultNotingBuffer buffer;
  static std::ostream output(&buffer);
  std::ostream& underneath = Streams().output != nullptr ? *Streams().output : std::cout;
  buffer.WrapAround(underneath.rdbuf());
  return output;
}

void ResetStandardOutput() {
  ClearStandardOutputFault();
  StandardOutput().clear();
}

std::ostream& StandardError() { return Streams().error != nullptr ? *Streams().error : std::cerr; }

std::istream& StandardInput() { return Streams().input != nullptr ? *Streams().input : std::cin; }

void SetConsoleStreamsForTesting(std::istream* input, std::ostream* output, std::ostream* error) {
  Streams() = ConsoleStreams{input, output, error};
}

void ConsoleWrite(std::string_view text) {
  std::ostream& out = StandardOutput();
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
}

std::optional<std::string> ConsoleReadLine() {
  // A prompt written before the question must be on the screen first.
  StandardOutput().flush();
  std::string line;
  if (!std::getline(StandardInput(), line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace vantrel
