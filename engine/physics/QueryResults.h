#pragma once

#include <algorithm>
#include <span>
#include <vector>

namespace engine::detail {

// The order of query results, shared by the 3D and 2D worlds: hits nearest first, ties and overlaps by collider
// InstanceId. `found` holds the candidates of one query (each with `collider` and, for hits, `distance`); the first
// results.size() in that order are copied out with `copy(found, result)`, and `found` is cleared for the next query.
template <class Found, class Result, class Copy>
int WriteHitsInOrder(std::vector<Found>& found, std::span<Result> results, Copy copy) {
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.collider->InstanceId() < b.collider->InstanceId();
  });
  const std::size_t count = std::min(found.size(), results.size());
  for (std::size_t i = 0; i < count; ++i) copy(found[i], results[i]);
  found.clear();
  return static_cast<int>(count);
}

template <class Found, class Result>
int WriteCollidersInOrder(std::vector<Found>& found, std::span<Result> results) {
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return a.collider->InstanceId() < b.collider->InstanceId(); });
  const std::size_t count = std::min(found.size(), results.size());
  for (std::size_t i = 0; i < count; ++i) results[i] = found[i].collider;
  found.clear();
  return static_cast<int>(count);
}

}  // namespace engine::detail
