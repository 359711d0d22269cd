/*
 * Keeps two maps to the same tables, one by name and one by C++ type, which Add fills together and
 * the lookups read. The maps hold plain pointers, so a table must outlive the registry.
 */
#include "engine/data/TypeRegistry.h"

#include <fmt/format.h>

#include "engine/data/DataAsset.h"

namespace engine {

TypeRegistry& TypeRegistry::Global() {
  static TypeRegistry registry;
  return registry;
}

const TypeInfo& TypeRegistry::Add(const TypeInfo& type) {
  // emplace keeps an existing entry, so a clash throws before byType_ is touched and leaves both
  // maps as they were.
  auto [it, added] = byName_.emplace(type.Name(), &type);
  if (!added && it->second != &type) {
    throw InvalidOperationError(
        fmt::format("TypeRegistry::Add(): the name '{}' is taken by another type", type.Name()));
  }
  byType_.emplace(std::type_index(type.CppType()), &type);
  return type;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(const std::type_info& type) const {
  auto it = byType_.find(std::type_index(type));
  return it == byType_.end() ? nullptr : it->second;
}

// typeid gives the object's dynamic class, so an unregistered class is not found through a
// registered base.
const TypeInfo* TypeRegistry::FindFor(const Object& object) const { return Find(typeid(object)); }

std::unique_ptr<Object> TypeRegistry::Create(std::string_view name) const {
  const TypeInfo* type = Find(name);
  if (!type) throw InvalidOperationError(fmt::format("TypeRegistry::Create(): unknown type '{}'", name));
  return type->Create();
}

void RegisterDataTypes(TypeRegistry& registry) { registry.Register<DataAsset>(); }

}  // namespace engine
