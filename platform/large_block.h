// Memory for large working arrays (a tree of many nodes, a values file read
// whole). Where the system offers huge pages, such a block is taken in
// whole 2 MB pages, so that its first touch costs one page fault per 2 MB
// rather than one per 4 kB; small blocks come from the usual heap.
#pragma once

#include <cstddef>
#include <new>

// Never null: a failed request ends the program as exhausted memory does.
void* AllocateLargeBlock(std::size_t bytes);
void ReleaseLargeBlock(void* block, std::size_t bytes);

// An allocator for standard containers that takes its blocks from here.
template <typename T>
struct LargeBlockAllocator {
  using value_type = T;
  LargeBlockAllocator() = default;
  template <typename U>
  LargeBlockAllocator(const LargeBlockAllocator<U>&) {}
  T* allocate(std::size_t count) { return static_cast<T*>(AllocateLargeBlock(count * sizeof(T))); }
  void deallocate(T* block, std::size_t count) { ReleaseLargeBlock(block, count * sizeof(T)); }
  template <typename U>
  bool operator==(const LargeBlockAllocator<U>&) const { return true; }
};
