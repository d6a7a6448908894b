#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace orvex_cli {

// Writes `text` to the file `path`, or to `out` when the path is "-". A
// failure is an error "write <what> <path>" caused by the system's reason.
common::Status write_output(const std::string& path, std::string_view text, std::ostream& out,
                            std::string_view what);

}  // namespace orvex_cli
