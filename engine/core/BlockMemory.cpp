#include "engine/core/BlockMemory.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define JETSTACK_POISON_FREE_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JETSTACK_POISON_FREE_BLOCKS 1
#endif
#endif

#if defined(JETSTACK_POISON_FREE_BLOCKS)
#include <sanitizer/asan_interface.h>
#define JETSTACK_POISON(memory, bytes) ASAN_POISON_MEMORY_REGION(memory, bytes)
#define JETSTACK_UNPOISON(memory, bytes) ASAN_UNPOISON_MEMORY_REGION(memory, bytes)
#else
#define JETSTACK_POISON(memory, bytes) ((void)(memory), (void)(bytes))
#define JETSTACK_UNPOISON(memory, bytes) ((void)(memory), (void)(bytes))
#endif

namespace engine {

namespace {

class Blocks {
 public:
  void* Take(std::size_t size) {
    const std::size_t sizeClass = (size + BlockMemory::kStep - 1) / BlockMemory::kStep;
    const std::size_t bytes = sizeClass * BlockMemory::kStep;
    if (FreeBlock* block = free_[sizeClass]) {
      JETSTACK_UNPOISON(block, bytes);
      free_[sizeClass] = block->next;
      return block;
    }
    if (left_ < bytes) {
      // A chunk starts with the address of the one before: the chunks stay reachable from here, however many of
      // their blocks are free, and a leak checker does not take them for lost.
      char* chunk = static_cast<char*>(::operator new(BlockMemory::kChunk));
      *reinterpret_cast<char**>(chunk) = chunks_;
      chunks_ = chunk;
      next_ = chunk + BlockMemory::kStep;
      left_ = BlockMemory::kChunk - BlockMemory::kStep;
    }
    void* block = next_;
    next_ += bytes;
    left_ -= bytes;
    return block;
  }
  void Give(void* memory, std::size_t size) {
    const std::size_t sizeClass = (size + BlockMemory::kStep - 1) / BlockMemory::kStep;
    auto* block = static_cast<FreeBlock*>(memory);
    block->next = free_[sizeClass];
    free_[sizeClass] = block;
    JETSTACK_POISON(block, sizeClass * BlockMemory::kStep);
  }

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  FreeBlock* free_[BlockMemory::kLargest / BlockMemory::kStep + 1] = {};
  char* chunks_ = nullptr;  // the latest chunk
  char* next_ = nullptr;    // the rest of the current chunk
  std::size_t left_ = 0;
};

// Never destroyed: objects with static lifetime give their memory back during exit.
Blocks& TheBlocks() {
  static auto* blocks = new Blocks();
  return *blocks;
}

}  // namespace

void* BlockMemory::Take(std::size_t size) {
  if (size > kLargest) return ::operator new(size);
  return TheBlocks().Take(size == 0 ? 1 : size);
}

void BlockMemory::Give(void* memory, std::size_t size) noexcept {
  if (!memory) return;
  if (size > kLargest) {
    ::operator delete(memory);  // unsized: clang without sized deallocation has no other
    return;
  }
  TheBlocks().Give(memory, size == 0 ? 1 : size);
}

}  // namespace engine
