/*
 * Builds errors as chains of messages, each holding its cause in a shared, immutable link, and
 * renders a chain on one line or in a multi-line terminal form. with_context puts new text in
 * front of an existing error. Its lvalue form copies that error into the cause, so a named error
 * stays as it was; its rvalue form moves it. chain, to_string and format_for_terminal all walk
 * cause() links from the outermost message until a null cause.
 */
#include "common/error.hpp"

#include <cstring>
#include <utility>

#include <fmt/format.h>

namespace common {

Error::Error(std::string message) : message_(std::move(message)) {}

Error::Error(std::string message, Error cause)
    : message_(std::move(message)), cause_(std::make_shared<const Error>(std::move(cause))) {}

Error Error::with_context(std::string context) const& { return Error(std::move(context), *this); }

Error Error::with_context(std::string context) && { return Error(std::move(context), std::move(*this)); }

std::vector<std::string_view> Error::chain() const {
  std::vector<std::string_view> messages;
  for (const Error* link = this; link != nullptr; link = link->cause()) {
    messages.emplace_back(link->message());
  }
  return messages;
}

std::string to_string(const Error& error) {
  std::string text;
  for (std::string_view message : error.chain()) {
    if (!text.empty()) {
      text += ": ";
    }
    text += message;
  }
  return text;
}

// Unlike to_string, only the outermost message follows "Error: ". For the chain outer ← middle ←
// inner this gives "Error: outer", a blank line, "Caused by:", and then each cause indented four
// spaces on its own line.
std::string format_for_terminal(const Error& error) {
  std::string text = "Error: " + error.message() + "\n";
  const Error* cause = error.cause();
  if (cause == nullptr) {
    return text;
  }
  text += "\nCaused by:\n";
  for (; cause != nullptr; cause = cause->cause()) {
    text += "    " + cause->message() + "\n";
  }
  return text;
}

Error system_error(int error_number) {
  return Error(fmt::format("{} (errno {})", std::strerror(error_number), error_number));
}

}  // namespace common
