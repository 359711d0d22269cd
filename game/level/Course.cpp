/*
 * Builds a course's waypoint list once, at creation, from the components found under its object.
 */
#include "game/level/Course.h"

#include "engine/core/SceneObject.h"
#include "engine/data/Reflection.h"
#include "game/level/Waypoint.h"

namespace game {

const engine::TypeInfo& Course::StaticType() {
  // Built on the first call; later calls return the same object.
  static const engine::TypeInfo type = engine::TypeInfo::Builder<Course>("Course").Build();
  return type;
}

void Course::OnCreate() { GatherWaypoints(); }

void Course::GatherWaypoints() {
  waypoints.clear();
  std::vector<Waypoint*> found;
  GetSceneObject().GetComponentsInChildren(found);
  waypoints.reserve(found.size());
  for (Waypoint* waypoint : found) waypoints.emplace_back(waypoint);
  // Each waypoint stores its own list position, so reordering the list means numbering again.
  for (std::size_t i = 0; i < waypoints.size(); ++i) waypoints[i]->SetIndex(static_cast<std::int32_t>(i));
}

}  // namespace game
