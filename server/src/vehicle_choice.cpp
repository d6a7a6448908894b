/*
 * A named vehicle is loaded through the config directory. Otherwise the default file is loaded
 * when stat finds it, and the built-in EvConfig defaults are used whenever stat fails.
 */
#include "vehicle_choice.hpp"

#include <sys/stat.h>

#include "orvex_router/vehicle_config.hpp"

namespace orvex_router_server {

common::Result<tarnvel_routing::EvConfig> choose_ev_config(const Args& args) {
  if (args.vehicle) {
    return orvex_router::load_ev_config_named(args.config_dir, *args.vehicle);
  }
  const std::filesystem::path default_file = args.config_dir / "vehicles" / "tarnvel.yaml";
  struct stat metadata {};
  if (::stat(default_file.c_str(), &metadata) != 0) {
    return tarnvel_routing::EvConfig{};
  }
  return orvex_router::load_ev_config_yaml(default_file);
}

}  // namespace orvex_router_server
