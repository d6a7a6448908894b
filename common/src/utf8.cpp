#include "common/utf8.hpp"

#include <cstdint>

namespace common {
namespace {

bool is_continuation(unsigned char byte) noexcept { return (byte & 0xC0u) == 0x80u; }

// Length of the sequence that starts with `lead` and the allowed range of
// its second byte (which rules out overlong forms, surrogates and values
// beyond U+10FFFF); 0 when `lead` cannot start a sequence.
struct LeadByte {
  std::size_t length;
  unsigned char second_min;
  unsigned char second_max;
};

LeadByte classify(unsigned char lead) noexcept {
  if (lead < 0x80u) return {1, 0, 0};
  if (lead >= 0xC2u && lead <= 0xDFu) return {2, 0x80, 0xBF};
  if (lead == 0xE0u) return {3, 0xA0, 0xBF};
  if (lead == 0xEDu) return {3, 0x80, 0x9F};
  if (lead >= 0xE1u && lead <= 0xEFu) return {3, 0x80, 0xBF};
  if (lead == 0xF0u) return {4, 0x90, 0xBF};
  if (lead >= 0xF1u && lead <= 0xF3u) return {4, 0x80, 0xBF};
  if (lead == 0xF4u) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

bool is_valid_utf8(std::string_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const LeadByte kind = classify(lead);
    if (kind.length == 0 || text.size() - i < kind.length) {
      return false;
    }
    if (kind.length > 1) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      if (second < kind.second_min || second > kind.second_max) {
        return false;
      }
      for (std::size_t k = 2; k < kind.length; ++k) {
        if (!is_continuation(static_cast<unsigned char>(text[i + k]))) {
          return false;
        }
      }
    }
    i += kind.length;
  }
  return true;
}

}  // namespace common
