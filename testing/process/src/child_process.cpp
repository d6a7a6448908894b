/*
 * Starts a program of this build as a child process with standard input from /dev/null and
 * standard output and error each captured through a pipe, then lets a test wait for a line of
 * output, signal it, or wait for it to end. Both pipes are read together by read_some, which every
 * waiting method loops on until a deadline or until both pipes close. The first reaping of the
 * child fixes a ProcessResult that later calls and the destructor reuse, so the child is reaped
 * once and the destructor kills it only if it was never reaped.
 */
#include "orvex_testing/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "orvex_testing/program_runner.hpp"

extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace orvex_testing {
namespace {

// Builds the child's environment as "NAME=VALUE" strings: the inherited variables first, then
// options.environment, where a value overrides and a nullopt removes the name. With
// clear_orvex_environment, inherited names starting with "ORVEX_" are dropped, but
// options.environment can still set them. The map makes later entries win and sorts the result by
// name.
std::vector<std::string> child_environment(const ProcessOptions& options) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const auto equals = text.find('=');
    if (equals == std::string::npos) {
      continue;
    }
    std::string name = text.substr(0, equals);
    if (options.clear_orvex_environment && name.rfind("ORVEX_", 0) == 0) {
      continue;
    }
    variables[name] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : options.environment) {
    if (value) {
      variables[name] = *value;
    } else {
      variables.erase(name);
    }
  }
  std::vector<std::string> entries;
  for (const auto& [name, value] : variables) {
    entries.push_back(name + "=" + value);
  }
  return entries;
}

// The pointers point into `texts` and stay valid only while it is neither resized nor destroyed;
// the trailing nullptr ends the list as argv and envp require.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) {
    result.push_back(text.data());
  }
  result.push_back(nullptr);
  return result;
}

void close_fd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

}  // namespace

ChildProcess::ChildProcess(const ProcessOptions& options) {
  std::array<int, 2> out_pipe{};
  std::array<int, 2> err_pipe{};
  // O_CLOEXEC keeps the child from inheriting any pipe end; the dup2 actions below still give it
  // the write ends as descriptors 1 and 2, since a duplicated descriptor does not keep the flag.
  if (::pipe2(out_pipe.data(), O_CLOEXEC) != 0 || ::pipe2(err_pipe.data(), O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);

  // The runner (an emulator on cross builds) goes in front, so argv[0] is the emulator when there
  // is one; posix_spawn does not search PATH, so argv[0] must be a path.
  std::vector<std::string> argv(program_runner().begin(), program_runner().end());
  argv.insert(argv.end(), options.argv.begin(), options.argv.end());
  std::vector<std::string> env = child_environment(options);
  std::vector<char*> argv_pointers = pointers(argv);
  std::vector<char*> env_pointers = pointers(env);
  const int spawned =
      ::posix_spawn(&pid_, argv.at(0).c_str(), &actions, nullptr, argv_pointers.data(), env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  stdout_fd_ = out_pipe[0];
  stderr_fd_ = err_pipe[0];
  if (spawned != 0) {
    close_fd(stdout_fd_);
    close_fd(stderr_fd_);
    throw std::runtime_error("posix_spawn " + argv.at(0) + ": " + std::strerror(spawned));
  }
}

ChildProcess::~ChildProcess() {
  if (!result_) {
    kill();
  }
  close_fd(stdout_fd_);
  close_fd(stderr_fd_);
}

// Waits until either pipe has data or is closed, or until `deadline`, and appends what one read of
// each ready pipe gives. Returns false when both pipes are closed, the deadline has passed or poll
// fails, and true otherwise (EINTR included), so callers loop on it. A pipe at end of file or with
// a read error is closed and then ignored by poll as a negative descriptor.
bool ChildProcess::read_some(std::chrono::steady_clock::time_point deadline) {
  std::array<pollfd, 2> fds{pollfd{stdout_fd_, POLLIN, 0}, pollfd{stderr_fd_, POLLIN, 0}};
  if (stdout_fd_ < 0 && stderr_fd_ < 0) {
    return false;
  }
  const auto remaining =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (remaining.count() <= 0) {
    return false;
  }
  const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(remaining.count()));
  if (ready < 0 && errno == EINTR) {
    return true;
  }
  if (ready <= 0) {
    return false;
  }
  std::array<char, 4096> buffer{};
  const std::array<std::pair<int*, std::string*>, 2> streams{std::pair{&stdout_fd_, &stdout_text_},
                                                             std::pair{&stderr_fd_, &stderr_text_}};
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
      continue;
    }
    const ssize_t count = ::read(*streams[i].first, buffer.data(), buffer.size());
    if (count > 0) {
      streams[i].second->append(buffer.data(), static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      close_fd(*streams[i].first);
    }
  }
  return true;
}

// scanned_lines_end_ persists across calls, so each complete stdout line is tested once and a
// later call starts after the last line looked at. A partial last line waits for its newline. The
// line is returned without its newline; nullopt comes when stdout closes or the deadline passes
// first.
std::optional<std::string> ChildProcess::wait_for_output_line(std::string_view text,
                                                              std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    std::size_t line_end;
    while ((line_end = stdout_text_.find('\n', scanned_lines_end_)) != std::string::npos) {
      std::string line = stdout_text_.substr(scanned_lines_end_, line_end - scanned_lines_end_);
      scanned_lines_end_ = line_end + 1;
      if (line.find(text) != std::string::npos) {
        return line;
      }
    }
    if (stdout_fd_ < 0 || !read_some(deadline)) {
      return std::nullopt;
    }
  }
}

ProcessResult ChildProcess::wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Reads until both pipes close or the deadline passes; if a pipe is still open at that point,
  // the child is treated as hung and killed before it is reaped.
  while (read_some(deadline)) {
  }
  if (stdout_fd_ >= 0 || stderr_fd_ >= 0) {
    ::kill(pid_, SIGKILL);
  }
  return collect();
}

void ChildProcess::send_signal(int signal_number) {
  if (!result_) {
    ::kill(pid_, signal_number);
  }
}

ProcessResult ChildProcess::kill() {
  if (result_) {
    return *result_;
  }
  ::kill(pid_, SIGKILL);
  return collect();
}

ProcessResult ChildProcess::collect() {
  if (result_) {
    return *result_;
  }
  // waitpid blocks until the child ends and is retried when a signal interrupts it.
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // Drain whatever the process wrote before it ended.
  const auto drain_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The pipes can still hold output after the child has ended, and they stay open while a process
  // it started keeps them; the drain gives up after five seconds.
  while (read_some(drain_deadline)) {
  }
  ProcessResult result;
  // A child that ended neither by exit nor by a signal leaves both fields as ProcessResult
  // defaults.
  if (WIFEXITED(status)) {
    result.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  result.standard_output = stdout_text_;
  result.standard_error = stderr_text_;
  result_ = result;
  return result;
}

ProcessResult run_process(const ProcessOptions& options, std::chrono::milliseconds timeout) {
  ChildProcess process(options);
  return process.wait(timeout);
}

}  // namespace orvex_testing
