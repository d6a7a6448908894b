#include "orvex_router/unicode_space.hpp"

#include <array>

namespace orvex_router {
namespace {

// The UTF-8 encodings of every white-space character. In well-formed UTF-8
// a match at either end of a text is a whole character there: none of these
// sequences starts with a continuation byte.
constexpr std::array<std::string_view, 25> kSpaces = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80"};

std::size_t leading_space_size(std::string_view text) noexcept {
  for (const std::string_view space : kSpaces) {
    if (text.starts_with(space)) {
      return space.size();
    }
  }
  return 0;
}

std::size_t trailing_space_size(std::string_view text) noexcept {
  for (const std::string_view space : kSpaces) {
    if (text.ends_with(space)) {
      return space.size();
    }
  }
  return 0;
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) noexcept {
  while (const std::size_t size = leading_space_size(text)) {
    text.remove_prefix(size);
  }
  while (const std::size_t size = trailing_space_size(text)) {
    text.remove_suffix(size);
  }
  return text;
}

}  // namespace orvex_router
