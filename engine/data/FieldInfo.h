#pragma once

#include <fmt/format.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/core/Object.h"
#include "engine/data/FieldMarker.h"
#include "engine/data/ValueCodec.h"

namespace engine {

// One field of a reflected class: name, kind, markers, and read and write access on an instance.
class FieldInfo {
 public:
  // Finds the field inside an instance: an engine object of the table's class, or a record's own address.
  struct Access {
    virtual ~Access() = default;
    virtual void* InObject(Object& object) const = 0;  // nullptr when the object is not of the declaring class
    // The same for an object known to be of the declaring class, unchecked.
    virtual void* InObjectOfClass(Object& object) const = 0;
    virtual void* InRecord(void* self) const = 0;
  };

  FieldInfo(std::string name, const ValueCodec& codec, std::shared_ptr<const Access> access,
            std::vector<std::shared_ptr<const FieldMarker>> markers, bool isPrivate, std::string declaringType)
      : name_(std::move(name)),
        codec_(&codec),
        access_(std::move(access)),
        markers_(std::move(markers)),
        private_(isPrivate),
        declaringType_(std::move(declaringType)) {}

  const std::string& Name() const { return name_; }
  FieldKind Kind() const { return codec_->kind; }
  const std::type_info& ValueType() const { return *codec_->type; }
  const ValueCodec& Codec() const { return *codec_; }
  // Private to its class: not part of the tables of derived classes.
  bool IsPrivate() const { return private_; }
  const std::string& DeclaringType() const { return declaringType_; }
  const std::vector<std::shared_ptr<const FieldMarker>>& Markers() const { return markers_; }
  template <class M>
  const M* FindMarker() const {
    for (const auto& marker : markers_) {
      if (auto* match = dynamic_cast<const M*>(marker.get())) return match;
    }
    return nullptr;
  }

  // The field inside an object; TypeError when the object is not of the declaring class.
  void* Address(Object& object) const;
  const void* Address(const Object& object) const { return Address(const_cast<Object&>(object)); }
  void* AddressInRecord(void* self) const { return access_->InRecord(self); }
  // The field inside an object known to be of the declaring class (made from its table, say), without the check.
  void* AddressInObjectOfClass(Object& object) const { return access_->InObjectOfClass(object); }

  // Typed access; TypeError when V is not the field's type.
  template <class V>
  const V& Get(const Object& object) const {
    CheckType(typeid(V));
    return *static_cast<const V*>(Address(object));
  }
  template <class V>
  void Set(Object& object, V value) const {
    CheckType(typeid(V));
    *static_cast<V*>(Address(object)) = std::move(value);
  }

  // Reads designer data into the field of an object; DataError on a bad value.
  void Read(const nlohmann::json& value, Object& object, DataReader& reader) const {
    codec_->read(value, Address(object), reader);
  }

 private:
  void CheckType(const std::type_info& wanted) const;

  std::string name_;
  const ValueCodec* codec_;
  std::shared_ptr<const Access> access_;
  std::vector<std::shared_ptr<const FieldMarker>> markers_;
  bool private_;
  std::string declaringType_;
};

}  // namespace engine
