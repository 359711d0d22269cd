#pragma once

// Scratch lists for the engine's walks, shared by its sources (not for use outside engine/core).
#include <cstddef>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

// One list from the pool for as long as it lives, empty when taken and emptied when given back; nested walks take
// the next one, so every list keeps the capacity it grew to and steady frames allocate nothing for them.
template <class T>
class Engine::ScratchList {
 public:
  explicit ScratchList(ScratchPool<T>& pool) : pool_(pool) {
    if (pool_.depth == pool_.lists.size()) pool_.lists.emplace_back().reserve(kReserved);
    list_ = &pool_.lists[pool_.depth++];
  }
  ~ScratchList() {
    list_->clear();
    --pool_.depth;
  }
  ScratchList(const ScratchList&) = delete;
  ScratchList& operator=(const ScratchList&) = delete;

  std::vector<T>& operator*() { return *list_; }
  std::vector<T>* operator->() { return list_; }

 private:
  static constexpr std::size_t kReserved = 64;  // entries a new list has room for up front

  ScratchPool<T>& pool_;
  std::vector<T>* list_;
};

}  // namespace engine
