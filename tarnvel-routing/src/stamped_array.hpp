#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarnvel_routing::search {

// How much scratch storage of one kind (one label array, one heap, one
// label map) a thread keeps between searches. A search that grew its
// storage beyond this gives the excess back when it ends, so that every
// worker thread keeps a bounded amount however large the searches it ran,
// and the next large search pays only for what it needs beyond the limit.
inline constexpr std::size_t kKeptScratchBytes = std::size_t{16} << 20;

// An array of labels that resets in O(1): a slot holds a value only when
// its stamp matches the current generation, so a search that reuses the
// array pays for what it touches, not for its size. Each label sits next
// to its stamp, so that reading a slot touches one place in memory.
//
// The slots live in pages of 4096 that are allocated when a slot of the
// page is first written: the array holds storage for the parts of the
// index range searches have touched, not for the whole range.
// release_above() gives back the pages beyond a limit.
template <typename Label>
class StampedArray {
 public:
  // Forgets every label and makes room for `size` slots.
  void reset(std::size_t size) {
    if (size != size_) {
      pages_.clear();
      pages_.resize((size + kPageSlots - 1) / kPageSlots);
      size_ = size;
      page_count_ = 0;
      generation_ = 1;
      return;
    }
    if (++generation_ == 0) {
      for (auto& page : pages_) {
        if (page) {
          page->fill(Slot{});
        }
      }
      generation_ = 1;
    }
  }

  bool has(std::size_t slot) const {
    const Page* page = pages_[slot / kPageSlots].get();
    return page != nullptr && (*page)[slot % kPageSlots].stamp == generation_;
  }
  // The slot's label, or `fallback` when it has none.
  Label get_or(std::size_t slot, const Label& fallback) const {
    const Page* page = pages_[slot / kPageSlots].get();
    if (page == nullptr) {
      return fallback;
    }
    const Slot& held = (*page)[slot % kPageSlots];
    return held.stamp == generation_ ? held.label : fallback;
  }
  // The slot's label, or null when it has none.
  const Label* find(std::size_t slot) const {
    const Page* page = pages_[slot / kPageSlots].get();
    if (page == nullptr) {
      return nullptr;
    }
    const Slot& held = (*page)[slot % kPageSlots];
    return held.stamp == generation_ ? &held.label : nullptr;
  }
  void set(std::size_t slot, const Label& label) {
    std::unique_ptr<Page>& page = pages_[slot / kPageSlots];
    if (!page) {
      page = std::make_unique<Page>();
      ++page_count_;
    }
    (*page)[slot % kPageSlots] = Slot{label, generation_};
  }
  // Asks the processor to fetch the slot ahead of a read.
  void prefetch(std::size_t slot) const {
    if (const Page* page = pages_[slot / kPageSlots].get()) {
      __builtin_prefetch(&(*page)[slot % kPageSlots]);
    }
  }

  // The bytes of the pages held.
  std::size_t page_bytes() const { return page_count_ * sizeof(Page); }
  // Keeps pages, lowest indices first, up to `limit` bytes and gives the
  // others back, with their labels. Meant for between searches: the next
  // search's reset() forgets the labels of the kept pages too.
  void release_above(std::size_t limit) {
    if (page_bytes() <= limit) {
      return;
    }
    const std::size_t kept_pages = limit / sizeof(Page);
    std::size_t seen = 0;
    for (auto& page : pages_) {
      if (page && ++seen > kept_pages) {
        page.reset();
      }
    }
    page_count_ = kept_pages;
  }

 private:
  static constexpr std::size_t kPageSlots = 4096;

  struct Slot {
    Label label{};
    std::uint32_t stamp = 0;
  };
  using Page = std::array<Slot, kPageSlots>;

  std::vector<std::unique_ptr<Page>> pages_;
  std::size_t size_ = 0;
  std::size_t page_count_ = 0;
  std::uint32_t generation_ = 1;
};

// Shrinks a vector's storage to `limit` bytes when its capacity takes
// more, dropping the items.
template <typename Item>
void release_above(std::vector<Item>& items, std::size_t limit) {
  if (items.capacity() * sizeof(Item) > limit) {
    std::vector<Item> smaller;
    smaller.reserve(limit / sizeof(Item));
    items.swap(smaller);
  }
}

}  // namespace tarnvel_routing::search
