#pragma once

namespace engine {

enum class FieldKind {
  Bool,
  Int32,
  Int64,
  Float,
  String,
  Enum,       // by name or number
  Vector2,    // glm::vec2
  Vector3,    // glm::vec3
  Rotation,   // glm::quat; Euler degrees [x, y, z] or quaternion [x, y, z, w]
  Color,      // glm::vec4 rgba; [r, g, b(, a)] or "#rrggbb(aa)"
  Curve,      // AnimationCurve; easing name or key list
  LayerMask,  // LayerMask; number or list of layers
  List,       // std::vector or std::array
  Record,     // plain struct with its own StaticType()
  SceneRef,   // Ref to a scene object or component in the same tree
  AssetRef,   // Ref to a data asset or template
};

const char* FieldKindName(FieldKind kind);

}  // namespace engine
