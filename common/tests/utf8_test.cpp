#include "common/utf8.hpp"

#include <string>

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(Utf8Test, AcceptsWellFormedText) {
  const std::string cases[] = {"",
                               "Vaduz",
                               "Schaanwald – Feldkirch",
                               "Zürich",
                               "東京",
                               "🚗⚡",
                               "\xF4\x8F\xBF\xBF",
                               "\xEF\xBF\xBF",
                               std::string("a\0b", 3)};
  for (const std::string& text : cases) {
    EXPECT_TRUE(is_valid_utf8(text)) << text;
  }
}

TEST(Utf8Test, RejectsMalformedSequences) {
  const std::string cases[] = {
      "\x80",              // continuation without lead
      "\xC0\xAF",          // overlong '/'
      "\xE0\x80\xAF",      // overlong three-byte form
      "\xED\xA0\x80",      // surrogate U+D800
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xF5\x80\x80\x80",  // invalid lead
      "Z\xC3",             // cut off at the end
      "\xE2\x82",          // cut off three-byte sequence
      "\xE2\x28\xA1",      // bad continuation
      "\xFF",
  };
  for (const std::string& text : cases) {
    EXPECT_FALSE(is_valid_utf8(text)) << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace common
