// The line a signal handler tells on standard error (see interrupts.h),
// made with nothing but async-signal-safe steps on both systems.
#include "platform/process/interrupts.h"

namespace vantrel {

namespace {

// Appends `text` to out[0, capacity) from `length` on; the new length.
std::size_t Append(const char* text, char* out, std::size_t length, std::size_t capacity) {
  while (*text != '\0' && length < capacity) out[length++] = *text++;
  return length;
}

}  // namespace

std::size_t InterruptedLine(unsigned long count, const char* done, char* out,
                            std::size_t capacity) {
  char digits[24];
  std::size_t start = sizeof digits - 1;
  digits[start] = '\0';
  do {
    digits[--start] = static_cast<char>('0' + count % 10);
    count /= 10;
  } while (count > 0 && start > 0);
  const bool one = digits[start] == '1' && digits[start + 1] == '\0';
  std::size_t length = Append("Interrupted: ", out, 0, capacity);
  length = Append(digits + start, out, length, capacity);
  length = Append(one ? " report " : " reports ", out, length, capacity);
  length = Append(done, out, length, capacity);
  return Append(" before the stop", out, length, capacity);
}

}  // namespace vantrel
