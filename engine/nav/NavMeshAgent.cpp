/*
 * Walks a simulated position along a path planned on the navigation mesh around it. SetDestination
 * finds the mesh through the registry and stores the corners; Advance, run from OnFrame, consumes
 * them through nextCorner_ and then writes the transform if asked to. The mesh is looked up again
 * for each plan and never kept, so replacing it leaves no stale pointer here, though a path
 * already planned keeps its old corners.
 */
#include "engine/nav/NavMeshAgent.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/MathUtils.h"
#include "engine/core/Transform.h"
#include "engine/data/FieldProblems.h"
#include "engine/data/TypeInfo.h"
#include "engine/nav/NavMeshRegistry.h"
#include "engine/nav/NavMeshSurface.h"

namespace engine {

namespace {

void CheckAgentValues(const NavMeshAgent& agent, FieldProblems& problems) {
  // An empty text stands for a good value. Infinity would pass the >= 0 test, hence isfinite.
  auto nonNegative = [&](const char* field, float value) {
    problems.Check(field, fmt::format("NavMeshAgent::{}", field),
                   std::isfinite(value) && value >= 0 ? std::string() : fmt::format("{} is not a value >= 0", value));
  };
  nonNegative("speed", agent.speed);
  nonNegative("stoppingDistance", agent.stoppingDistance);
}

}  // namespace

const TypeInfo& NavMeshAgent::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<NavMeshAgent>("NavMeshAgent")
                                   .Field("speed", &NavMeshAgent::speed)
                                   .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
                                   .Field("updatePosition", &NavMeshAgent::updatePosition)
                                   .Field("updateRotation", &NavMeshAgent::updateRotation)
                                   .Check(&CheckAgentValues)
                                   .Build();
  return type;
}

void NavMeshAgent::OnEnable() {
  // Only the first enabling copies the object's position. Later ones keep the simulated one, and
  // so does a SetNextPosition made before the first.
  if (!placed_) {
    placed_ = true;
    nextPosition_ = GetTransform().Position();
  }
}

void NavMeshAgent::OnFrame() { Advance(static_cast<float>(GetEngine().DeltaTime())); }

// Null when there is no registry, no surface, or a surface that has no mesh.
const NavMesh* NavMeshAgent::FindMesh(const glm::vec3& position) const {
  const NavMeshRegistry* registry = GetEngine().FindSystem<NavMeshRegistry>();
  const NavMeshSurface* surface = registry ? registry->Find(position) : nullptr;
  return surface ? surface->Mesh() : nullptr;
}

void NavMeshAgent::SetNextPosition(const glm::vec3& position) {
  placed_ = true;
  glm::vec3 onMesh(0.0f);
  const NavMesh* mesh = FindMesh(position);
  nextPosition_ = mesh && mesh->ClosestPoint(position, onMesh) ? onMesh : position;
}

bool NavMeshAgent::SetDestination(const glm::vec3& destination) {
  // The old path is dropped before planning, so every false return leaves the agent without one.
  cornerCount_ = 0;
  nextCorner_ = 0;
  status_ = NavMesh::PathStatus::None;
  const NavMesh* mesh = FindMesh(nextPosition_);
  if (!mesh) return false;
  int count = 0;
  status_ = mesh->FindPath(nextPosition_, destination, corners_, count);
  if (status_ == NavMesh::PathStatus::None) return false;
  cornerCount_ = count;
  // The first corner is the start itself.
  nextCorner_ = count > 1 ? 1 : 0;
  return true;
}

glm::vec3 NavMeshAgent::PathEnd() const {
  return cornerCount_ > 0 ? corners_[static_cast<std::size_t>(cornerCount_ - 1)] : nextPosition_;
}

float NavMeshAgent::RemainingDistance() const {
  if (cornerCount_ == 0) return 0.0f;
  float distance = 0.0f;
  glm::vec3 from = nextPosition_;
  // Sums from the simulated position through the corners still ahead: at (0,0,0) with (3,0,0) and
  // (3,0,4) left, 3 + 4 = 7. Past the last corner the loop is skipped and the result is 0, while
  // HasPath() stays true.
  for (int i = nextCorner_; i < cornerCount_; ++i) {
    distance += glm::distance(from, corners_[static_cast<std::size_t>(i)]);
    from = corners_[static_cast<std::size_t>(i)];
  }
  return distance;
}

void NavMeshAgent::Advance(float seconds) {
  // Written as a negation so that a NaN time is turned away too.
  if (isStopped_ || cornerCount_ == 0 || !(seconds > 0.0f)) return;
  // Never goes past the stopping point: at speed 3.5 for 0.1 s the step would be 0.35, but with
  // 0.6 left and a stoppingDistance of 0.5 it is 0.1. Already inside that distance it is negative
  // and the loop does not run.
  float step = std::min(speed * seconds, RemainingDistance() - stoppingDistance);
  const glm::vec3 before = nextPosition_;
  while (step > 0.0f && nextCorner_ < cornerCount_) {
    const glm::vec3 corner = corners_[static_cast<std::size_t>(nextCorner_)];
    const float left = glm::distance(nextPosition_, corner);
    // What is left of the step carries on round the corner: 0.35 with the corner 0.2 away leaves
    // 0.15 for the next leg. A corner at distance 0 also lands here, which keeps the division
    // below from dividing by zero.
    if (left <= step) {
      nextPosition_ = corner;
      step -= left;
      ++nextCorner_;
    } else {
      nextPosition_ += (corner - nextPosition_) * (step / left);
      step = 0.0f;
    }
  }
  Transform& transform = GetTransform();
  if (updatePosition) transform.SetPosition(nextPosition_);
  const glm::vec3 travel(nextPosition_.x - before.x, 0.0f, nextPosition_.z - before.z);
  // Without horizontal travel there is no direction to face, so the rotation stays as it was.
  if (updateRotation && glm::dot(travel, travel) > 0.0f) transform.SetRotation(LookRotation(travel));
}

}  // namespace engine
