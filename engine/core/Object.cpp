#include "engine/core/Object.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <vector>

#include "engine/core/BlockMemory.h"

namespace engine {

namespace {

std::uint64_t nextInstanceId = 1;

// Control blocks are made by the thousand in a level build and freed when it is torn down. They come in chunks,
// packed eight to a cache line, and freed ones are kept for the next objects, so a rebuild neither goes to the heap
// for them nor spreads them over memory. The chunks are never given back: they hold as many blocks as were ever
// live at once.
constexpr std::size_t kChunkBlocks = 512;

// Never destroyed: objects with static lifetime give their blocks back during exit.
std::vector<detail::ControlBlock*>& FreeBlocks() {
  static auto* blocks = new std::vector<detail::ControlBlock*>();
  return *blocks;
}

}  // namespace

detail::ControlBlock* detail::ControlBlock::Make() {
  auto& free = FreeBlocks();
  if (free.empty()) {
    auto* chunk = new ControlBlock[kChunkBlocks];
    // Room for every block made to come back, so that freeing one never allocates.
    static std::size_t made = 0;
    made += kChunkBlocks;
    if (free.capacity() < made) free.reserve(std::max(made, 2 * free.capacity()));
    // Handed out from the chunk's start, so that blocks made together lie together.
    for (std::size_t i = kChunkBlocks; i-- > 0;) free.push_back(&chunk[i]);
  }
  ControlBlock* block = free.back();
  free.pop_back();
  *block = ControlBlock{};
  return block;
}

void detail::ControlBlock::Free(ControlBlock* block) { FreeBlocks().push_back(block); }

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepObjectMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeepObjectMemory = false;
#else
constexpr bool kKeepObjectMemory = true;
#endif
#else
constexpr bool kKeepObjectMemory = true;
#endif

// Under AddressSanitizer objects come from the heap each time, so that any use after free is caught, however late.
bool Kept(std::size_t size) { return kKeepObjectMemory && size <= BlockMemory::kLargest; }

}  // namespace

void* Object::operator new(std::size_t size) { return Kept(size) ? BlockMemory::Take(size) : ::operator new(size); }

// Over-aligned classes come from the heap.
void* Object::operator new(std::size_t size, std::align_val_t alignment) { return ::operator new(size, alignment); }

void Object::operator delete(void* memory, std::size_t size) noexcept {
  if (Kept(size)) {
    BlockMemory::Give(memory, size);
  } else {
    ::operator delete(memory);
  }
}

void Object::operator delete(void* memory, std::size_t /*size*/, std::align_val_t alignment) noexcept {
  ::operator delete(memory, alignment);
}

Object::Object() : control_(detail::ControlBlock::Make()), id_(nextInstanceId++) {}

Object::~Object() {
  control_->alive = false;
  control_->Release();
}

std::string Object::TypeName() const { return DemangledTypeName(typeid(*this).name()); }

std::string DemangledTypeName(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  // Messages read better without the namespace.
  if (const auto colon = name.rfind("::"); colon != std::string::npos && name.find('<') == std::string::npos) {
    name.erase(0, colon + 2);
  }
  return name;
}

}  // namespace engine
