/*
 * Checks how errors chain and print: context wrapped around a named error and around a moved one,
 * the colon-joined one-line form, the terminal form with its "Caused by" list, and the text
 * system_error builds from an errno.
 */
#include "common/error.hpp"

#include <cerrno>

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(ErrorTest, ChainJoinsOutermostFirstWithColons) {
  Error root("No such file or directory (errno 2)");
  Error middle = root.with_context("Failed to open graph file: /data/g.bin");
  Error outer = std::move(middle).with_context("open global graph /data/g.bin");

  EXPECT_EQ(to_string(outer),
            "open global graph /data/g.bin: Failed to open graph file: /data/g.bin: "
            "No such file or directory (errno 2)");
  ASSERT_NE(outer.cause(), nullptr);
  ASSERT_NE(outer.cause()->cause(), nullptr);
  EXPECT_EQ(outer.cause()->cause()->cause(), nullptr);
  // The original error is untouched by wrapping a copy.
  EXPECT_EQ(to_string(root), "No such file or directory (errno 2)");
}

TEST(ErrorTest, TerminalFormListsEachCauseOnItsOwnLine) {
  EXPECT_EQ(format_for_terminal(Error("invalid socket address syntax")),
            "Error: invalid socket address syntax\n");
  // Each call on the temporary uses the moving form of with_context.
  Error chained = Error("inner").with_context("middle").with_context("outer");
  EXPECT_EQ(format_for_terminal(chained), "Error: outer\n\nCaused by:\n    middle\n    inner\n");
}

// Expects the C library's text for ENOENT, followed by the number in parentheses.
TEST(ErrorTest, SystemErrorNamesTheNumber) {
  EXPECT_EQ(system_error(ENOENT).message(), "No such file or directory (errno 2)");
}

}  // namespace
}  // namespace common
