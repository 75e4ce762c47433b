// The console streams: the process's own, or the ones a test put in.
#include "platform/screen/console.h"

#include <iostream>
#include <string>

namespace vantrel {

namespace {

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
  return Streams().output != nullptr ? *Streams().output : std::cout;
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
