#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/core/Errors.h"

namespace SceneHelpers {

class PhysicsUtils;

// A read-only view over one of PhysicsUtils' shared result buffers: the first Count() elements are the results of
// the query that made it. The next query of the same kind writes into the same buffer (or leaves this view on the
// old one when it grows), so use a view up before the next query of its kind.
template <class T>
class NonAllocResults {
 public:
  // Three-way comparison: negative when a orders before b, 0 when equal, positive after.
  using Comparison = std::function<int(const T&, const T&)>;

  class Enumerator {
   public:
    // Advances and reports whether there is a current element; past the end it keeps answering false.
    bool MoveNext() {
      if (current_ < results_.Count()) ++current_;
      return current_ < results_.Count();
    }
    // IndexOutOfRangeError before the first MoveNext and after the end.
    const T& Current() const { return results_[current_]; }
    void Reset() { current_ = -1; }
    void Dispose() {}

   private:
    friend class NonAllocResults;
    explicit Enumerator(const NonAllocResults& results) : results_(results) {}
    NonAllocResults results_;
    int current_ = -1;
  };

  NonAllocResults() = default;

  int Count() const { return count_; }
  const T& operator[](int index) const {
    if (index < 0 || index >= count_) {
      throw engine::IndexOutOfRangeError(
          fmt::format("NonAllocResults::operator[](): index {} is outside 0..{}", index, count_ - 1));
    }
    return (*buffer_)[static_cast<std::size_t>(index)];
  }

  // Sorts the results in place with a comparer object (compare(a, b) returns a Comparison's value). Not stable.
  template <class Comparer>
  void Sort(const Comparer& comparer) {
    if (count_ < 2) return;
    std::sort(buffer_->begin(), buffer_->begin() + count_,
              [&comparer](const T& a, const T& b) { return comparer(a, b) < 0; });
  }
  // Keeps the comparison in the shared helper of T until the next such call, then sorts with it.
  void Sort(Comparison comparison) {
    Helper().comparison = std::move(comparison);
    Sort(Helper());
  }

  Enumerator GetEnumerator() const { return Enumerator(*this); }

  // Range-for over the results in buffer order.
  const T* begin() const { return buffer_ ? buffer_->data() : nullptr; }
  const T* end() const { return buffer_ ? buffer_->data() + count_ : nullptr; }

 private:
  friend class PhysicsUtils;

  struct ComparisonHelper {
    Comparison comparison;
    int operator()(const T& a, const T& b) const { return comparison(a, b); }
  };
  static ComparisonHelper& Helper() {
    static ComparisonHelper helper;
    return helper;
  }

  NonAllocResults(std::shared_ptr<std::vector<T>> buffer, int count) : buffer_(std::move(buffer)), count_(count) {}

  std::shared_ptr<std::vector<T>> buffer_;
  int count_ = 0;
};

}  // namespace SceneHelpers
