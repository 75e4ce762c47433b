// The tests that cannot hold on Windows say why, and are skipped there with
// that reason shown (they run everywhere else).
#pragma once

#include <gtest/gtest.h>

namespace vantrel::testing {

// These texts are reasons to pass to VANTREL_SKIP_ON_WINDOWS, which streams them into the skip
// message.
inline constexpr char kNoPermissionBits[] = "Windows has no POSIX permission bits or owners";
inline constexpr char kNoWildCardNames[] = "Windows allows no \"?\" or \"*\" in a file name";
inline constexpr char kCaseBlindNames[] =
    "Windows file names ignore case: two names in different cases are one file";
inline constexpr char kNoSymbolicLinks[] = "symbolic links need privileges on Windows";
inline constexpr char kNoFifos[] = "Windows has no FIFOs";
inline constexpr char kNoFlock[] = "the Windows lock is a separate file, not flock";
inline constexpr char kNoSignals[] = "Windows has no POSIX signals";
inline constexpr char kNoDirectoryFlush[] = "Windows cannot flush a directory";
inline constexpr char kRealDrives[] =
    "on Windows a drive letter without VANTREL_DRIVE_X is the real drive";
inline constexpr char kBackslashSeparates[] = "Windows takes \"\\\" in a name as a separator";
inline constexpr char kCaseBlindEnvironment[] = "Windows environment names ignore case";
inline constexpr char kNoNonBlockingPipes[] = "Windows has no non-blocking pipes";
inline constexpr char kNoPseudoTerminals[] = "Windows has no pseudo terminals";
inline constexpr char kNoFullDevice[] = "Windows has no /dev/full";

#ifdef _WIN32
// Being a constant on both systems, this can be tested in an ordinary if, so both branches are
// still compiled everywhere.
inline constexpr bool kOnWindows = true;
#else
inline constexpr bool kOnWindows = false;
#endif

}  // namespace vantrel::testing

#ifdef _WIN32
// GTEST_SKIP returns from the function it stands in, so use this in the test body itself, before
// any work that cannot hold on Windows; in a helper it would leave only the helper.
#define VANTREL_SKIP_ON_WINDOWS(reason) GTEST_SKIP() << (reason)
#else
// The reason is not evaluated here; the empty expression keeps the macro a single statement that
// needs its semicolon.
#define VANTREL_SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif
