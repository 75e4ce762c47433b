// MESSAGE.CTL records as the host writes them, for the tests, the fuzz
// targets and the benchmark's tree generator: one builder, so that a record
// is laid out in one place. Header only, with nothing but the standard
// library and the record's layout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/control_record.h"

namespace vantrel::testing {

struct RecordFields {
  std::uint16_t number = 1;
  std::string_view firstName = "NETMAIL SYSTEM";
  std::string_view secondName = "SYSOP";
  std::string_view subject = "ECHOMAIL REPORT";
  std::uint8_t flags = 0;
  std::uint8_t firstByte = 0;
  char filler = '\0';  // every byte no field sets, and the rest of each field
};

// The 128 bytes of one record. A field holds its text (at most 31 bytes)
// and, when there is room, a NUL.
inline std::string ControlRecordBytes(const RecordFields& fields) {
  std::string record(kRecordSize, fields.filler);
  record[0] = static_cast<char>(fields.firstByte);
  record[1] = static_cast<char>(fields.number & 0xFF);
  record[2] = static_cast<char>(fields.number >> 8);
  const auto put = [&](std::size_t offset, std::string_view text) {
    text = text.substr(0, ControlRecord::kFieldWidth);
    record.replace(offset, text.size(), text);
    if (text.size() < ControlRecord::kFieldWidth) record[offset + text.size()] = '\0';
  };
  put(ControlRecord::kFirstNameOffset, fields.firstName);
  put(ControlRecord::kSecondNameOffset, fields.secondName);
  put(ControlRecord::kSubjectOffset, fields.subject);
  record[ControlRecord::kFlagsOffset] = static_cast<char>(fields.flags);
  return record;
}

}  // namespace vantrel::testing
