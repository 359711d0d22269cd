#pragma once

#include <cstddef>

namespace engine {

// Memory in blocks of 16-byte size steps up to kLargest bytes, cut from 64 KiB chunks; a freed block goes on its
// size's list and is the next one of that size handed out. Chunks are never given back: they hold as many blocks as
// were ever live at once. Larger sizes come from the heap. For what is made and freed over and over (engine
// objects, routine frames, task states), so that steady frames do not go to the heap. Main thread only.
//
// Under AddressSanitizer a free block is poisoned until it is handed out again, so a use after free is caught until
// the block is reused.
class BlockMemory {
 public:
  static constexpr std::size_t kStep = 16, kLargest = 1024, kChunk = 64 * 1024;

  BlockMemory() = delete;

  // At least `size` bytes, aligned for any object of at most 16-byte alignment.
  static void* Take(std::size_t size);
  // Memory from Take(size), with the same size.
  static void Give(void* memory, std::size_t size) noexcept;
};

}  // namespace engine
