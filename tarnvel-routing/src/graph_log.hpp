#pragma once

#include <memory>

#include <spdlog/logger.h>

#include "common/logging.hpp"

namespace tarnvel_routing {

// The logger of the road graph's target, "tarnvel_routing::graph".
inline spdlog::logger& graph_log() {
  static const std::shared_ptr<spdlog::logger> logger = common::logging::logger("tarnvel_routing::graph");
  return *logger;
}

}  // namespace tarnvel_routing
