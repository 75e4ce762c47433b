// The program's version, as the build names it (project() in
// CMakeLists.txt), for --version and the screens' titles.
#pragma once

#include <string_view>

namespace vantrel {

inline constexpr std::string_view kVersion = VANTREL_VERSION;

}  // namespace vantrel
