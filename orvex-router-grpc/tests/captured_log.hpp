#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>

#include "common/logging.hpp"
#include "orvex_testing/log_line.hpp"

namespace orvex_router::testing {

// Log lines collected from every logger while the object lives (the
// previous standard-output logging returns afterwards).
class CapturedLog {
 public:
  CapturedLog() : sink_(std::make_shared<Sink>()) {
    common::logging::install(common::logging::LevelFilter::info(), sink_);
  }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;
  ~CapturedLog() { common::logging::install(common::logging::LevelFilter::info()); }

  // Every line so far, taken apart.
  std::vector<orvex_testing::LogLine> lines() const { return sink_->lines(); }
  // The lines of one target.
  std::vector<orvex_testing::LogLine> lines_of(const std::string& target) const {
    std::vector<orvex_testing::LogLine> result;
    for (auto& line : lines()) {
      if (line.target == target) {
        result.push_back(std::move(line));
      }
    }
    return result;
  }
  // Waits (in real time, up to `patience`) until `count` lines with exactly
  // this message have been logged.
  bool wait_for_message(const std::string& message, std::size_t count = 1,
                        std::chrono::seconds patience = std::chrono::seconds(60)) const {
    return sink_->wait_for(message, count, patience);
  }

 private:
  class Sink final : public spdlog::sinks::base_sink<std::mutex> {
   public:
    std::vector<orvex_testing::LogLine> lines() {
      const std::lock_guard lock(mutex_);
      return lines_;
    }
    bool wait_for(const std::string& message, std::size_t count, std::chrono::seconds patience) {
      std::unique_lock lock(mutex_);
      return logged_.wait_for(lock, patience, [&] {
        std::size_t seen = 0;
        for (const auto& line : lines_) {
          seen += line.message == message ? 1U : 0U;
        }
        return seen >= count;
      });
    }

   protected:
    // Called with mutex_ held.
    void sink_it_(const spdlog::details::log_msg& message) override {
      spdlog::memory_buf_t formatted;
      formatter_->format(message, formatted);
      std::string text(formatted.data(), formatted.size());
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
      }
      if (auto line = orvex_testing::parse_log_line(text)) {
        lines_.push_back(std::move(*line));
      }
      logged_.notify_all();
    }
    void flush_() override {}

   private:
    std::vector<orvex_testing::LogLine> lines_;
    std::condition_variable_any logged_;
  };

  std::shared_ptr<Sink> sink_;
};

}  // namespace orvex_router::testing
