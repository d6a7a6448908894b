#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "tarnvel_routing/config.hpp"

namespace orvex_router {

// Reads one vehicle file: a YAML mapping with the keys of `EvConfig`.
// Errors: "read vehicle YAML <path>" over the file-system error, or
// "parse vehicle YAML <path>" over the reader's error, which names the key
// and the position.
common::Result<tarnvel_routing::EvConfig> load_ev_config_yaml(const std::filesystem::path& path);

// Reads `config_dir/vehicles/<name>.yaml`; the name is used as given.
common::Result<tarnvel_routing::EvConfig> load_ev_config_named(const std::filesystem::path& config_dir,
                                                               std::string_view name);

// Parses the text of a vehicle file. The error names the key and position.
common::Result<tarnvel_routing::EvConfig> parse_ev_config_yaml(std::string_view text);

}  // namespace orvex_router
