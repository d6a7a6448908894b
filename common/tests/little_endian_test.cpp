/*
 * Tests load_le and store_le on byte buffers at unaligned addresses. Loads take the least
 * significant byte first for unsigned, signed and one-byte types. Stored integers, floats and
 * doubles read back unchanged, with their bytes in little-endian order.
 */
#include "common/little_endian.hpp"

#include <array>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(LittleEndianTest, LoadsUnalignedValuesLeastSignificantByteFirst) {
  // One spare byte in front so every load below is unaligned.
  const std::array<std::byte, 9> bytes{std::byte{0xAA}, std::byte{0x01}, std::byte{0x02},
                                       std::byte{0x03}, std::byte{0x04}, std::byte{0x05},
                                       std::byte{0x06}, std::byte{0x07}, std::byte{0x88}};
  EXPECT_EQ(load_le<std::uint16_t>(bytes.data() + 1), 0x0201u);
  EXPECT_EQ(load_le<std::uint32_t>(bytes.data() + 1), 0x04030201u);
  // The ninth byte, 0x88, becomes the top byte, so the 64-bit load uses all eight bytes from
  // offset one, and the signed load of the same bytes gives a negative value.
  EXPECT_EQ(load_le<std::uint64_t>(bytes.data() + 1), 0x8807060504030201ull);
  EXPECT_EQ(load_le<std::int64_t>(bytes.data() + 1), static_cast<std::int64_t>(0x8807060504030201ull));
  EXPECT_EQ(load_le<std::int8_t>(bytes.data()), static_cast<std::int8_t>(0xAA));
}

TEST(LittleEndianTest, StoreThenLoadRoundTrips) {
  std::array<std::byte, 9> buffer{};
  store_le<std::int32_t>(buffer.data() + 1, -123456);
  EXPECT_EQ(load_le<std::int32_t>(buffer.data() + 1), -123456);
  EXPECT_EQ(buffer[1], std::byte{0xC0});  // -123456 = 0xFFFE1DC0

  store_le<float>(buffer.data() + 1, 47.1415f);
  EXPECT_EQ(load_le<float>(buffer.data() + 1), 47.1415f);

  store_le<double>(buffer.data() + 1, std::numeric_limits<double>::lowest());
  EXPECT_EQ(load_le<double>(buffer.data() + 1), std::numeric_limits<double>::lowest());

  store_le<std::uint64_t>(buffer.data() + 1, 0x0102030405060708ull);
  EXPECT_EQ(buffer[1], std::byte{0x08});
  EXPECT_EQ(buffer[8], std::byte{0x01});
}

}  // namespace
}  // namespace common
