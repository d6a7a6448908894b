#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvex_testing {

// How to start a child process for a test.
struct ProcessOptions {
  std::vector<std::string> argv;  // argv[0] is the executable path
  // Variables to set (a value) or remove (nullopt) on top of this process's environment.
  std::map<std::string, std::optional<std::string>> environment;
  // Remove every inherited ORVEX_* variable first, so tests do not depend
  // on the shell they run in.
  bool clear_orvex_environment = true;
};

struct ProcessResult {
  std::optional<int> exit_status;  // none when ended by a signal
  std::optional<int> signal;
  std::string standard_output;
  std::string standard_error;
};

// A child process with its standard output and error captured through
// pipes. Reading waits on the pipes with a deadline; the child is killed
// when the object goes away.
class ChildProcess {
 public:
  explicit ChildProcess(const ProcessOptions& options);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Reads until a line of standard output contains `text`; returns that
  // line, or nullopt if the process closed its output or the time ran out.
  std::optional<std::string> wait_for_output_line(std::string_view text, std::chrono::milliseconds timeout);
  // Reads everything until the process ends (killing it after `timeout`).
  ProcessResult wait(std::chrono::milliseconds timeout);
  // Sends SIGKILL and collects the result.
  ProcessResult kill();
  // Sends `signal_number` (SIGINT, SIGSTOP, ...) and returns at once.
  void send_signal(int signal_number);

  const std::string& standard_output() const noexcept { return stdout_text_; }
  const std::string& standard_error() const noexcept { return stderr_text_; }

 private:
  // Waits for pipe data until `deadline`; false when no pipe is open or time is up.
  bool read_some(std::chrono::steady_clock::time_point deadline);
  ProcessResult collect();

  pid_t pid_ = -1;
  int stdout_fd_ = -1;
  int stderr_fd_ = -1;
  std::string stdout_text_;
  std::string stderr_text_;
  std::size_t scanned_lines_end_ = 0;
  std::optional<ProcessResult> result_;
};

// Runs a process to its end and returns what it printed.
ProcessResult run_process(const ProcessOptions& options,
                          std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace orvex_testing
