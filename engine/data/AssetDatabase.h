#pragma once

// Designer data under the assets folder, JSON with comments allowed. Paths are relative to the assets folder.
//
// Data asset:  {"type": "GameSettings", "<field>": <value>, ...}            named after its file
// Template:    {"type": "Template", "root": <object>}
// Scene:       {"type": "Scene", "objects": [<object>, ...]}
// Object:      {"name": "Gem", "id": "gem", "active": true, "layer": 0, "position": [x, y, z],
//               "rotation": [x, y, z] (Euler degrees) or [x, y, z, w], "scale": [x, y, z],
//               "components": [{"type": "Spinner", "<field>": <value>, ...}], "children": [<object>, ...]}
//              every member optional; "name" defaults to "Object" (a template's root: the file's name)
// Nested:      {"template": "templates/flame.json", ...own members as above, given ones win...,
//               "overrides": [{"object": "Glow/Core", "type": "Light", "<field>": <value>}]}
//              "object" is a path of child names below the copy's root (absent = the root); the first component
//              of that type there gets the values. Nested templates must not form a cycle.
// References:  {"asset": "levels/easy.json"} a data asset or template; {"ref": "gem"} the object with that id in
//              the same file, {"ref": "gem", "component": "Spinner"} a component on it (without "component": the
//              first one of the field's type); null for none.
// Values:      bool, integers, numbers, strings, enumerations by name or number, vectors [x, y(, z)], colours
//              [r, g, b(, a)] or "#rrggbb(aa)", curves by easing name or [{"time", "value", "inTangent",
//              "outTangent"}], layer masks as a number or a list of layers, lists, records as objects.

#include <fmt/format.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/data/AssetError.h"
#include "engine/data/TypeRegistry.h"

namespace engine {

struct ValueCodec;

// Loads designer data by path relative to its root folder, checks it, caches it and owns it. A path that leaves
// the folder (absolute, "..", or a symbolic link pointing out) is refused. Main thread only.
class AssetDatabase {
 public:
  explicit AssetDatabase(std::filesystem::path root = {}, const TypeRegistry& registry = TypeRegistry::Global());
  ~AssetDatabase();
  AssetDatabase(const AssetDatabase&) = delete;
  AssetDatabase& operator=(const AssetDatabase&) = delete;

  // Drops everything loaded from the previous folder.
  void SetRoot(std::filesystem::path root);
  const std::filesystem::path& Root() const { return root_; }
  const TypeRegistry& Registry() const { return *registry_; }

  // Loads once and caches; AssetError with every problem of the file, TypeError when it holds another type.
  template <class T>
  Ref<T> Load(std::string_view path) {
    Object& object = LoadObject(path);
    if (T* typed = dynamic_cast<T*>(&object)) return Ref<T>(typed);
    throw TypeError(fmt::format("AssetDatabase::Load(): {}: holds a {}, not a {}", path, TypeNameOf(object),
                                DemangledTypeName(typeid(T).name())));
  }
  Object& LoadObject(std::string_view path);
  bool IsLoaded(std::string_view path) const;
  std::size_t LoadedCount() const { return loaded_.size(); }

  // The path inside the folder in normal form ("levels/easy.json"); AssetError when it leaves the folder.
  std::string Normalize(std::string_view path) const;
  // Every .json entry below the folder that is not a folder (a dangling link too, so loading it reports it),
  // sorted, in normal form.
  std::vector<std::string> ListFiles() const;

  // The registered type name of a loaded object, else its C++ name.
  std::string TypeNameOf(const Object& object) const;

  // The target of {"asset": "path"}, loaded if need be and checked against the field's type; DataError otherwise.
  Object& ResolveAsset(const nlohmann::json& value, const ValueCodec& codec);

 private:
  friend class TemplateParser;

  Object& LoadNormalized(const std::string& path);
  std::unique_ptr<Object> ParseFile(const std::string& path);
  // A template loaded as the body of a nested object: a cycle is an error here.
  const class Template& LoadNested(const nlohmann::json& value);

  std::filesystem::path root_;
  std::filesystem::path canonicalRoot_;
  const TypeRegistry* registry_;
  std::unordered_map<std::string, std::unique_ptr<Object>> loaded_;
  std::unordered_map<std::string, Object*> loading_;        // made but not yet checked: asset references may name them
  std::vector<std::string> nestingStack_;                   // templates whose tree is being built, outermost first
  std::unordered_map<std::string, Object*> byWrittenPath_;  // references as written, so copies skip the file system
  std::vector<std::string> loadOrder_;                      // paths in loaded_, oldest first, to undo a failed load
};

}  // namespace engine
