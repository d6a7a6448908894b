#pragma once

#include <cstdint>

#include "spine_overlay/overlay_writer.hpp"

namespace spine_overlay::builder {

// How many clusters lie outside the largest strongly connected part of the
// overlay's macro graph: a macro route can run from any cluster of that
// part to any other, and never between two clusters when one lies outside.
std::uint32_t clusters_outside_largest_component(const OverlayContents& contents);

}  // namespace spine_overlay::builder
