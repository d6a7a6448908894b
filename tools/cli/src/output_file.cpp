/*
 * Writes text to the named file, or to the given stream when the path is "-", and returns a status
 * that names what was written and where.
 */
#include "orvex_cli/output_file.hpp"

#include <cerrno>
#include <fstream>
#include <ostream>

#include "common/error.hpp"

namespace orvex_cli {

common::Status write_output(const std::string& path, std::string_view text, std::ostream& out,
                            std::string_view what) {
  if (path == "-") {
    out << text << std::flush;
    return {};
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file << text;
  if (file) file.close();
  // errno from the failed open, write or close becomes the error.
  if (!file) return common::system_error(errno).with_context("write " + std::string(what) + " " + path);
  return {};
}

}  // namespace orvex_cli
