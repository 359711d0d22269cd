/*
 * Looks up fields, walks the chain of base tables and runs the registered value checks, which
 * RequireValidValues collects through CheckValues before it throws the first problem.
 */
#include "engine/data/TypeInfo.h"

#include <fmt/format.h>

namespace engine {

// Own fields stand before inherited ones, so a name that a derived class declares again finds the
// derived field.
const FieldInfo* TypeInfo::FindField(std::string_view name) const {
  for (const FieldInfo& field : fields_) {
    if (field.Name() == name) return &field;
  }
  return nullptr;
}

bool TypeInfo::DerivesFrom(const TypeInfo& other) const {
  for (const TypeInfo* type = this; type; type = type->base_) {
    if (type == &other) return true;
  }
  return false;
}

void TypeInfo::CheckValues(const Object& object, FieldProblems& problems) const {
  if (IsInstance(object)) {
    // One test is enough: an instance of this class is also one of its bases, so RunChecks can
    // cast statically all the way up.
    RunChecks(object, problems);
  } else if (base_) {
    base_->CheckValues(object, problems);  // the bases it does derive from
  }
}

void TypeInfo::RunChecks(const Object& object, FieldProblems& problems) const {
  if (base_) base_->RunChecks(object, problems);
  if (check_) runCheck_(check_, object, problems);
}

void TypeInfo::RequireValidValues(const Component& component) const {
  FieldProblems problems;
  CheckValues(component, problems);
  problems.ThrowFirst(component);
}

std::unique_ptr<Object> TypeInfo::Create() const {
  if (!create_) throw InvalidOperationError(fmt::format("TypeInfo::Create(): {} cannot be created", name_));
  return create_();
}

}  // namespace engine
