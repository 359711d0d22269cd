/*
 * Guards access to a field by checking the object's class and the value's type, throwing TypeError
 * on a mismatch.
 */
#include "engine/data/FieldInfo.h"

namespace engine {

void* FieldInfo::Address(Object& object) const {
  void* address = access_->InObject(object);
  if (!address) {
    throw TypeError(fmt::format("FieldInfo::Address(): field '{}' belongs to {}, not to {}", name_, declaringType_,
                                object.TypeName()));
  }
  return address;
}

void FieldInfo::CheckType(const std::type_info& wanted) const {
  // Types must match exactly, because Get and Set then cast an untyped address.
  if (wanted != *codec_->type) {
    throw TypeError(fmt::format("FieldInfo: field '{}' of {} holds {}, not {}", name_, declaringType_,
                                DemangledTypeName(codec_->type->name()), DemangledTypeName(wanted.name())));
  }
}

}  // namespace engine
