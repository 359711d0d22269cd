#pragma once

#include <btBulletDynamicsCommon.h>

#include "engine/physics/Rigidbody.h"

namespace engine {

// Where a kinematic body is to be after the next step; Bullet reads it and derives the velocity that pushes.
class Rigidbody::KinematicState : public btMotionState {
 public:
  btTransform target = btTransform::getIdentity();
  void getWorldTransform(btTransform& pose) const override { pose = target; }
  void setWorldTransform(const btTransform&) override {}
};

}  // namespace engine
