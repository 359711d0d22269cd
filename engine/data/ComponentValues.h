#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class FieldInfo;

// One field's designer value in a template, paired with its field.
struct TemplateFieldValue {
  const FieldInfo* field;
  nlohmann::json value;
};

// The designer values of one component of a template, decoded once. An instance of the component's class holds
// every value that means the same in each copy, and each copy takes those field by field. What depends on the copy
// (references into it or to assets, and lists or records that may hold them) and records (read over the new
// instance's own defaults) are read from designer data into each copy. Without Prepare, everything is read.
class ComponentValues {
 public:
  // `instance` holds the values of `fields`, read and checked; `fields` stays in place while this lives.
  void Prepare(std::unique_ptr<Object> instance, const std::vector<TemplateFieldValue>& fields);
  bool Prepared() const { return instance_ != nullptr; }
  // Into a new instance of the same class.
  void CopyInto(Object& copy) const;
  // The values read into each copy, once prepared.
  const std::vector<const TemplateFieldValue*>& ReadForEachCopy() const { return perCopy_; }

 private:
  struct Copied {
    const FieldInfo* field;
    const void* value;  // inside instance_
  };
  std::unique_ptr<Object> instance_;
  std::vector<Copied> copied_;
  std::vector<const TemplateFieldValue*> perCopy_;
};

}  // namespace engine
