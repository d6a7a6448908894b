#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// An error value: a message and an optional chain of underlying causes.
// Each layer that passes an error on puts its own context in front with
// `with_context`, so the outermost message says what was being done and
// the causes say why it failed.
class Error {
 public:
  explicit Error(std::string message);
  Error(std::string message, Error cause);

  const std::string& message() const noexcept { return message_; }
  // The directly underlying error, or null when this is the root cause.
  const Error* cause() const noexcept { return cause_.get(); }

  // A new error whose message is `context` and whose cause is this error.
  [[nodiscard]] Error with_context(std::string context) const&;
  [[nodiscard]] Error with_context(std::string context) &&;

  // The messages of this error and each cause, outermost first.
  std::vector<std::string_view> chain() const;

 private:
  std::string message_;
  std::shared_ptr<const Error> cause_;
};

// The whole chain on one line, joined with ": ".
std::string to_string(const Error& error);

// The form written to standard error when start-up fails: "Error: " and the
// message, then one indented line per cause.
std::string format_for_terminal(const Error& error);

// An error carrying the text of a system error number, such as
// "No such file or directory (errno 2)".
Error system_error(int error_number);

}  // namespace common
