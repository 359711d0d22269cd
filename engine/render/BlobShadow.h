#pragma once

#include "engine/core/Component.h"

namespace engine {

class TypeInfo;

// A soft dark disc on the ground below its object, so a player sees how high a racer flies: found by a ray down
// from the object's pivot (its own colliders skipped), it shrinks and fades as the height grows and is gone beyond
// `maxHeight`.
//
// Designer data: {"type": "BlobShadow", "radius": 0.6, "opacity": 0.6, "maxHeight": 25, "layerMask": -5}
//
// While active and enabled it is in its engine's RenderScene.
class BlobShadow : public Component {
 public:
  static const TypeInfo& StaticType();
  BlobShadow();
  ~BlobShadow() override;

  float radius = 0.6f;      // world units at height 0
  float opacity = 0.6f;     // 0..1 at height 0
  float maxHeight = 25.0f;  // world units; no shadow from higher up
  int layerMask = -5;       // what counts as ground

 private:
  friend class RenderScene;
  void OnEnable() override;
  void OnDisable() override;

  int sceneIndex_ = -1;
};

}  // namespace engine
