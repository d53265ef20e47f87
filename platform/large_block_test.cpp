/*
 * Checks alignment and usable size of large blocks, then the allocator inside a vector and a
 * request for nothing.
 */
#include "platform/large_block.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(LargeBlockTest, LargeBlocksStartOnAHugePageAndHoldWhatIsWritten) {
  // The first size is exactly the threshold and takes one 2 MB page; 5 MB + 3 bytes is rounded up
  // to 6 MB.
  for (std::size_t bytes : {std::size_t{1} << 20, (std::size_t{5} << 20) + 3}) {
    auto* block = static_cast<unsigned char*>(AllocateLargeBlock(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (std::size_t{2} << 20), 0u) << bytes;
    std::memset(block, 0xA5, bytes);
    EXPECT_EQ(block[bytes - 1], 0xA5);
    ReleaseLargeBlock(block, bytes);
  }
  std::vector<std::int16_t, LargeBlockAllocator<std::int16_t>> values(3'000'000, 7);
  values.resize(10);
  values.shrink_to_fit();
  EXPECT_EQ(values[9], 7);
  void* small = AllocateLargeBlock(0);
  EXPECT_NE(small, nullptr);
  ReleaseLargeBlock(small, 0);
}

}  // namespace
