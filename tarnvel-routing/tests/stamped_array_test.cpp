// The per-thread label array of the node and edge searches, against
// std::map as the model: labels survive until the next reset, pages are
// allocated only where slots are written, and storage above a limit is
// given back.

#include "stamped_array.hpp"

#include <cstdint>
#include <map>
#include <random>

#include <gtest/gtest.h>

namespace tarnvel_routing::search {
namespace {

struct Label {
  double cost = -1.0;
  std::uint32_t from = 0;
};

constexpr Label kFallback{-7.0, 7};

void expect_matches(const StampedArray<Label>& array, const std::map<std::size_t, Label>& model,
                    std::size_t size) {
  for (std::size_t slot = 0; slot < size; ++slot) {
    const auto expected = model.find(slot);
    const Label found = array.get_or(slot, kFallback);
    ASSERT_EQ(array.has(slot), expected != model.end()) << slot;
    const Label wanted = expected == model.end() ? kFallback : expected->second;
    ASSERT_EQ(found.cost, wanted.cost) << slot;
    ASSERT_EQ(found.from, wanted.from) << slot;
  }
}

TEST(StampedArrayTest, BehavesLikeAMapAcrossResetsAndPages) {
  StampedArray<Label> array;
  std::mt19937 random(11);
  // Sizes below, at and across page boundaries; a repeated size reuses the pages.
  for (const std::size_t size : {std::size_t{10}, std::size_t{10}, std::size_t{4096}, std::size_t{4097},
                                 std::size_t{20000}, std::size_t{20000}, std::size_t{3}}) {
    array.reset(size);
    std::map<std::size_t, Label> model;
    std::uniform_int_distribution<std::size_t> pick(0, size - 1);
    for (int i = 0; i < 300; ++i) {
      const std::size_t slot = pick(random);
      const Label label{static_cast<double>(i), static_cast<std::uint32_t>(slot)};
      array.set(slot, label);
      model[slot] = label;
    }
    array.set(size - 1, Label{1.5, 1});  // the last slot of a partial page
    model[size - 1] = Label{1.5, 1};
    expect_matches(array, model, size);
  }
}

TEST(StampedArrayTest, HoldsPagesOnlyWhereSlotsWereWritten) {
  StampedArray<Label> array;
  array.reset(100'000'000);
  EXPECT_EQ(array.page_bytes(), 0u);
  EXPECT_FALSE(array.has(99'999'999));
  EXPECT_EQ(array.get_or(50'000'000, kFallback).cost, kFallback.cost);
  array.set(0, Label{1.0, 1});
  const std::size_t one_page = array.page_bytes();
  EXPECT_GT(one_page, 0u);
  array.set(4095, Label{2.0, 2});  // the same page
  EXPECT_EQ(array.page_bytes(), one_page);
  array.set(99'999'999, Label{3.0, 3});
  EXPECT_EQ(array.page_bytes(), 2 * one_page);
  // A reset to the same size keeps the pages and forgets the labels.
  array.reset(100'000'000);
  EXPECT_EQ(array.page_bytes(), 2 * one_page);
  EXPECT_FALSE(array.has(0) || array.has(4095) || array.has(99'999'999));
}

TEST(StampedArrayTest, GivesPagesBackAboveTheLimit) {
  StampedArray<Label> array;
  array.reset(40'000);
  for (std::size_t slot = 0; slot < 40'000; slot += 1000) {
    array.set(slot, Label{1.0, static_cast<std::uint32_t>(slot)});
  }
  const std::size_t held = array.page_bytes();
  array.release_above(held);  // at the limit: kept
  EXPECT_EQ(array.page_bytes(), held);
  EXPECT_TRUE(array.has(39'000));
  array.release_above(held - 1);
  EXPECT_EQ(array.page_bytes(), 0u);
  EXPECT_FALSE(array.has(39'000));
  // The array works on after giving its pages back, in the same generation
  // and after the next reset.
  array.set(39'000, Label{4.0, 4});
  EXPECT_EQ(array.get_or(39'000, kFallback).cost, 4.0);
  array.reset(40'000);
  EXPECT_FALSE(array.has(39'000));
  array.set(7, Label{5.0, 5});
  EXPECT_EQ(array.get_or(7, kFallback).from, 5u);
}

TEST(StampedArrayTest, VectorsGiveTheirStorageBackAboveTheLimit) {
  std::vector<double> items(1000, 1.0);
  release_above(items, 1000 * sizeof(double));
  EXPECT_EQ(items.size(), 1000u);
  release_above(items, 1000 * sizeof(double) - 1);
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(items.capacity(), 0u);
}

}  // namespace
}  // namespace tarnvel_routing::search
