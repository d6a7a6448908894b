#include "common/progress.hpp"

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace common {
namespace {

using namespace std::chrono_literals;
using Clock = Progress::Clock;

const ProgressStyle kQuarters{
    .name_width = 10, .plain_steps = 4, .quiet_seconds = 5.0, .count = ProgressStyle::Count::items};
const ProgressStyle kTenths{
    .name_width = 10, .plain_steps = 10, .quiet_seconds = 0.0, .count = ProgressStyle::Count::done_of_total};

// A clock that moves only when told to; safe to read from any thread.
class ManualClock {
 public:
  Progress::Now now() {
    return [this] { return Clock::time_point(Clock::duration(ticks_.load())); };
  }
  void advance(Clock::duration by) { ticks_ += by.count(); }

 private:
  std::atomic<Clock::rep> ticks_{0};
};

TEST(ProgressTest, PlainLinesOncePerStepAfterTheQuietTime) {
  std::ostringstream out;
  ManualClock clock;
  Progress progress(out, false, kQuarters, clock.now());
  progress.start_phase("read");
  progress.update(30, 100, 3);  // a quarter done, but within the quiet time
  clock.advance(5s);
  progress.update(40, 100, 4);  // exactly the quiet time: still quiet
  clock.advance(1ms);
  progress.update(45, 100, 4'500);
  progress.update(49, 100, 4'900);       // the same quarter
  progress.update(80, 100, 8'000'000);   // a quarter skipped: one line for where it is
  progress.update(100, 100, 9'000'000);  // complete: left to the summary
  clock.advance(1500ms);
  progress.finish_phase("9,000,000 items");
  EXPECT_EQ(out.str(),
            "read: 25% (4,500 so far)\n"
            "read: 75% (8,000,000 so far)\n"
            "read: 9,000,000 items (6.5 s)\n");

  // A new phase starts counting again.
  out.str("");
  progress.start_phase("write", 10);
  progress.advance(3);
  progress.finish_phase("done");
  EXPECT_EQ(out.str(), "write: done (0.0 s)\n");
}

TEST(ProgressTest, TerminalBarRedrawsAtMostEveryTenthOfASecondAndWhenComplete) {
  std::ostringstream out;
  ManualClock clock;
  clock.advance(1h);
  Progress progress(out, true, kTenths, clock.now());
  progress.start_phase("search", 8);
  progress.advance(2);  // first frame
  clock.advance(99ms);
  progress.advance(2);  // too soon
  clock.advance(1ms);
  progress.advance(2);  // 100 ms after the first frame
  progress.advance(2);  // complete: drawn at once
  EXPECT_EQ(out.str(),
            "\rsearch     [#######.......................]  25%  2/8"
            "\rsearch     [######################........]  75%  6/8"
            "\rsearch     [##############################] 100%  8/8");
  progress.finish_phase("8 pairs");
  EXPECT_THAT(out.str(), ::testing::EndsWith("8/8\r\033[Ksearch: 8 pairs (0.1 s)\n"));

  // A phase without a known total shows as complete; a phase that drew no
  // bar ends with its summary alone.
  out.str("");
  progress.start_phase("collect");
  progress.update(0, 0, 0);
  out.str("");
  progress.start_phase("quiet", 5);
  progress.finish_phase("nothing to do");
  EXPECT_EQ(out.str(), "quiet: nothing to do (0.0 s)\n");
}

TEST(ProgressTest, ThreadsAdvancingTogetherLoseNoUnitsAndTearNoLines) {
  constexpr int kThreads = 4;
  constexpr std::uint64_t kUnitsEach = 2'000;
  constexpr std::uint64_t kTotal = kThreads * kUnitsEach;
  for (const bool terminal : {false, true}) {
    std::ostringstream out;
    ManualClock clock;
    Progress progress(out, terminal, kTenths, clock.now());
    progress.start_phase("pairs", kTotal);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        for (std::uint64_t i = 0; i < kUnitsEach; ++i) {
          clock.advance(1ms);
          progress.advance(1);
        }
      });
    }
    for (std::thread& thread : threads) {
      thread.join();
    }
    progress.finish_phase("all");
    const std::string text = out.str();
    if (terminal) {
      // Whole frames, in order of the count; the last one shows every unit.
      std::uint64_t previous = 0;
      std::istringstream frames(text.substr(0, text.rfind("\r\033[K")));
      std::string frame;
      std::getline(frames, frame, '\r');  // empty: the text starts with a frame
      while (std::getline(frames, frame, '\r')) {
        ASSERT_THAT(frame, ::testing::MatchesRegex("pairs      \\[[#.]{30}\\] +[0-9]+%  [0-9]+/8000"))
            << frame;
        const std::uint64_t done = std::stoull(frame.substr(frame.rfind("  ") + 2));
        EXPECT_GT(done, previous);
        previous = done;
      }
      EXPECT_EQ(previous, kTotal);
    } else {
      // Each tenth once, written as the count reached it.
      std::string expected;
      for (int tenth = 1; tenth < 10; ++tenth) {
        expected +=
            "pairs: " + std::to_string(tenth * 10) + "% (" + std::to_string(tenth * 800) + " of 8000)\n";
      }
      EXPECT_EQ(text, expected + "pairs: all (8.0 s)\n");
    }
  }
}

}  // namespace
}  // namespace common
