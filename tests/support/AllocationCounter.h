#pragma once

#include <cstddef>

namespace testsupport {

// Heap allocations made through operator new since the program started. Link AllocationCounter.cpp into the
// executable to count them.
std::size_t AllocationCount();

// Allocations made while the scope was alive.
class AllocationScope {
 public:
  AllocationScope() : start_(AllocationCount()) {}
  std::size_t Count() const { return AllocationCount() - start_; }

 private:
  std::size_t start_;
};

}  // namespace testsupport
