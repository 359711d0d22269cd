#pragma once

#include <cstddef>
#include <new>

#include "engine/core/BlockMemory.h"

namespace engine {

// A standard allocator over BlockMemory, for containers and shared states made and freed in steady frames
// (std::allocate_shared, node containers). Stateless: all instances are equal. Main thread only.
template <class T>
class BlockAllocator {
 public:
  using value_type = T;

  BlockAllocator() = default;
  template <class U>
  BlockAllocator(const BlockAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    static_assert(alignof(T) <= 16, "BlockMemory aligns to 16 bytes");
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(BlockMemory::Take(count * sizeof(T)));
  }
  void deallocate(T* memory, std::size_t count) noexcept { BlockMemory::Give(memory, count * sizeof(T)); }

  template <class U>
  friend bool operator==(const BlockAllocator&, const BlockAllocator<U>&) noexcept {
    return true;
  }
};

}  // namespace engine
