/*
 * Moves its object along x on a sine wave, recomputed each frame from a stored centre and start
 * time, so uneven frame times never add up to drift.
 */
#include "game/ui/TutorialHand.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Reflection.h"

namespace game {

const engine::TypeInfo& TutorialHand::StaticType() {
  static const engine::TypeInfo type = engine::TypeInfo::Builder<TutorialHand>("TutorialHand")
                                           .Field("movementSize", &TutorialHand::movementSize)
                                           .Field("period", &TutorialHand::period)
                                           .Build();
  return type;
}

void TutorialHand::OnEnable() { initialTime = static_cast<float>(GetEngine().Time()); }

void TutorialHand::OnFirstFrame() { startPosition = GetTransform().LocalPosition(); }

void TutorialHand::OnFrame() {
  constexpr float kPi = 3.1415927f;
  const float elapsed = static_cast<float>(GetEngine().Time()) - initialTime;
  // With movementSize 100 and period 1, elapsed 0.5 gives x +100 and 1.5 gives -100; a full cycle
  // takes two periods. period is a divisor, so it must not be 0.
  GetTransform().SetLocalPosition(startPosition + glm::vec3(movementSize * std::sin(elapsed * kPi / period), 0, 0));
}

}  // namespace game
