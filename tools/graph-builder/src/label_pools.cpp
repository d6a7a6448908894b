/*
 * Interns label text per pool: each distinct non-empty text gets a 1-based id in first-seen order,
 * and empty text always maps to 0.
 */
#include "graph_builder/label_pools.hpp"

namespace graph_builder {

std::uint32_t LabelPools::intern(LabelPool pool, std::string_view text) {
  if (text.empty()) {
    return 0;
  }
  Pool& entries = pools_[index_of(pool)];
  const auto [it, inserted] = entries.index_of_text.try_emplace(
      std::string(text), static_cast<std::uint32_t>(entries.texts.size() + 1));
  if (inserted) {
    entries.texts.emplace_back(text);
  }
  return it->second;
}

}  // namespace graph_builder
