#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;

// What is wrong with the values in one object's fields beyond what their types allow: a radius below 0, mesh
// indices past the vertices. Filled by the value check a type registers in its TypeInfo (Builder::Check); the
// same check runs when a component is switched on and when designer data is loaded, so the two never disagree.
class FieldProblems {
 public:
  struct Problem {
    std::string field;      // "radius"; a list element or record member follows it ("indices[4]")
    std::string operation;  // the setter that refuses the same value: "SphereCollider::SetRadius()"
    std::string detail;     // "-1 is not a radius >= 0"
  };

  // Records a problem unless `detail` is empty, so a check reads Check("radius", "...", RadiusProblem(radius)).
  void Check(std::string_view field, std::string_view operation, std::string detail);
  bool Empty() const { return problems_.empty(); }
  const std::vector<Problem>& List() const { return problems_; }

  // For the switch-on step: InvalidOperationError worded as the setter words it, "SphereCollider::SetRadius():
  // Ball (SphereCollider): -1 is not a radius >= 0", for the first problem; nothing when there is none.
  void ThrowFirst(const Component& component) const;

 private:
  std::vector<Problem> problems_;
};

}  // namespace engine
