#pragma once

#include <span>
#include <string>

namespace orvex_testing {

// The command in front of every program of this build that a test starts:
// empty for a native build; for a cross build whose tests run under an
// emulator, that emulator and its arguments (the build's
// CMAKE_CROSSCOMPILING_EMULATOR), so a test run under qemu-user starts its
// servers, builders and clients under qemu-user too.
std::span<const std::string> program_runner();

}  // namespace orvex_testing
