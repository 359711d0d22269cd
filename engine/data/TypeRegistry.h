#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "engine/data/TypeInfo.h"

namespace engine {

// Finds reflected types by name (designer data) or by C++ type, and creates components and data assets.
class TypeRegistry {
 public:
  // The one the game registers its types with at start-up.
  static TypeRegistry& Global();

  template <class T>
  const TypeInfo& Register() {
    return Add(T::StaticType());
  }
  // Registering the same table twice is harmless; another table under a taken name is an InvalidOperationError.
  const TypeInfo& Add(const TypeInfo& type);

  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(const std::type_info& type) const;
  // The table of the object's own class; nullptr when that class is not registered.
  const TypeInfo* FindFor(const Object& object) const;
  // InvalidOperationError for an unknown name or a type that cannot be created.
  std::unique_ptr<Object> Create(std::string_view name) const;
  std::size_t Count() const { return byName_.size(); }

 private:
  std::unordered_map<std::string, const TypeInfo*> byName_;
  std::unordered_map<std::type_index, const TypeInfo*> byType_;
};

// The data layer's own types.
void RegisterDataTypes(TypeRegistry& registry);

}  // namespace engine
