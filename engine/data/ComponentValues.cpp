/*
 * Splits a template's values into those copied from a decoded instance and those read again for
 * each copy.
 */
#include "engine/data/ComponentValues.h"

#include "engine/data/FieldInfo.h"

namespace engine {

void ComponentValues::Prepare(std::unique_ptr<Object> instance, const std::vector<TemplateFieldValue>& fields) {
  copied_.clear();
  perCopy_.clear();
  for (const TemplateFieldValue& value : fields) {
    const ValueCodec& codec = value.field->Codec();
    if (codec.copy && !codec.mayHoldReferences && value.field->Kind() != FieldKind::Record) {
      copied_.push_back({value.field, value.field->AddressInObjectOfClass(*instance)});
    } else {
      // Points into the caller's list, which must therefore outlive this.
      perCopy_.push_back(&value);
    }
  }
  // Moving the pointer leaves the object where it is, so the addresses in copied_ stay valid.
  instance_ = std::move(instance);
}

void ComponentValues::CopyInto(Object& copy) const {
  for (const Copied& each : copied_) each.field->Codec().copy(each.value, each.field->AddressInObjectOfClass(copy));
}

}  // namespace engine
