// Tests of the host version: which VE values name one, and the message
// extension and VE value that follow from it.
#include "host/settings.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

TEST(HostVersion, OnlyTheExactValues15And16NameAVersion) {
  struct Case {
    const char* text;
    HostVersion version;
    const char* extension;
    const char* written;
  } cases[] = {
      {"15", HostVersion::kGt15, ".MSG", "15"}, {"16", HostVersion::kGt16, ".MES", "16"},
      {"16 ", HostVersion::kUnknown, "", ""},   {" 16", HostVersion::kUnknown, "", ""},
      {"16.", HostVersion::kUnknown, "", ""},   {"17", HostVersion::kUnknown, "", ""},
      {"", HostVersion::kUnknown, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("VE value '") + c.text + "'");
    EXPECT_EQ(HostVersionNamed(c.text), c.version);
    EXPECT_EQ(MessageExtension(c.version), c.extension);
    EXPECT_EQ(VersionNumber(c.version), c.written);
  }
}

}  // namespace
}  // namespace vantrel
