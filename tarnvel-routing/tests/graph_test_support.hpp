/*
 * Helpers for the graph tests that open files and check log output. LogCapture swaps the logger's
 * sink for one that writes into its own string stream while it lives, and puts a plain info-level
 * setup back when destroyed, so it must be created before the open whose lines a test wants to
 * see. open_image writes an image into a fresh directory from test_directory, named after the
 * running test plus a process-wide counter, and opens it with MappedGraph::open, so repeated opens
 * in one test never share a file. error_text turns a result into text for assertion messages.
 */
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include "common/logging.hpp"
#include "orvex_testing/log_line.hpp"
#include "tarnvel_routing/graph_writer.hpp"
#include "tarnvel_routing/mapped_graph.hpp"

namespace tarnvel_routing {

// Captures the log lines written while it lives; restores logging to
// standard output afterwards.
class LogCapture {
 public:
  // Installs an info-level filter with a sink that appends to captured_; the member is built
  // before this body runs.
  LogCapture() {
    common::logging::install(common::logging::LevelFilter::info(),
                             std::make_shared<spdlog::sinks::ostream_sink_mt>(captured_));
  }
  // Copying is refused because the installed sink writes into this object's stream.
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  // Reinstalls logging before captured_ is destroyed, since members are destroyed after the
  // destructor body.
  ~LogCapture() { common::logging::install(common::logging::LevelFilter::info()); }

  std::vector<orvex_testing::LogLine> lines() const {
    return orvex_testing::parse_log_lines(captured_.str());
  }
  // The messages at one level ("INFO", "WARN").
  std::vector<std::string> messages(std::string_view level) const {
    std::vector<std::string> found;
    for (const auto& line : lines()) {
      if (line.level == level) {
        // Every line at the asked level must come from the graph target; a mismatch fails the test
        // but the message is still returned.
        EXPECT_EQ(line.target, "tarnvel_routing::graph");
        found.push_back(line.message);
      }
    }
    return found;
  }

 private:
  std::ostringstream captured_;
};

// A directory of its own for the files of one test.
inline std::filesystem::path test_directory() {
  // The counter gives each call its own directory, even several calls in one test.
  static std::atomic<int> counter{0};
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::filesystem::path directory =
      std::filesystem::path(::testing::TempDir()) / (std::string("graph_") + info->test_suite_name() + "_" +
                                                     info->name() + "_" + std::to_string(counter++));
  // Clears whatever an earlier run left under the same name.
  std::filesystem::remove_all(directory);
  std::filesystem::create_directories(directory);
  return directory;
}

// Writes the image to a file of its own and opens it.
inline common::Result<MappedGraph> open_image(const GraphImage& image,
                                              std::filesystem::path* written = nullptr) {
  const std::filesystem::path path = test_directory() / "graph.bin";
  // A failed write is returned as the error and nothing is opened.
  if (auto status = image.write_file(path); !status) {
    return status.error();
  }
  if (written != nullptr) {
    *written = path;
  }
  return MappedGraph::open(path);
}

inline std::string error_text(const common::Result<MappedGraph>& graph) {
  return graph.ok() ? std::string("opened") : to_string(graph.error());
}

}  // namespace tarnvel_routing
