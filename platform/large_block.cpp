#include "platform/large_block.h"

#include <sys/mman.h>

#include <cstdlib>

namespace {

constexpr std::size_t HugePage = std::size_t{2} << 20;
// Below this a block is not worth pages of its own.
constexpr std::size_t LargeThreshold = std::size_t{1} << 20;

void* Exhausted() {
  std::new_handler handler = std::get_new_handler();
  if (handler != nullptr) handler();
  std::abort();
}

}  // namespace

// Whole huge pages at a huge-page boundary, from the heap (so that leak
// checkers still see what the block points to).
void* AllocateLargeBlock(std::size_t bytes) {
  if (bytes < LargeThreshold) {
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    return block != nullptr ? block : Exhausted();
  }
  const std::size_t size = (bytes + HugePage - 1) / HugePage * HugePage;
  void* block = std::aligned_alloc(HugePage, size);
  if (block == nullptr) return Exhausted();
  madvise(block, size, MADV_HUGEPAGE);
  return block;
}

void ReleaseLargeBlock(void* block, std::size_t) { std::free(block); }
