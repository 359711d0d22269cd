#pragma once

namespace engine {

// Base of the optional markers a reflected field can carry (the parameter editor's kinds, for one). Markers are
// looked up by type with FieldInfo::FindMarker<M>() or dynamic_cast.
class FieldMarker {
 public:
  virtual ~FieldMarker() = default;
};

}  // namespace engine
