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
// JSON:        a key given twice in one object is an error, and so is a number too large for a double (1e999);
//              values nest at most JsonReader::kMaxDepth levels.
//
// Every component's own value checks (a radius >= 0, mesh indices inside the vertices), the ones its switch-on
// step makes, run on its values while loading, and on what overrides make of a nested template's components.
//
// A file that fails to load is remembered with its problems: loading it again, or a file that nests or refers
// to it, gets the same failure without reading it again, and that file's problem names it in one line.

#include <fmt/format.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/data/AssetError.h"
#include "engine/data/DataError.h"
#include "engine/data/TypeRegistry.h"

namespace engine {

struct ValueCodec;

// Loads designer data by path relative to its root folder, checks it, caches it and owns it. A path that leaves
// the folder (absolute, "..", or a symbolic link pointing out) is refused. Main thread only.
//
// Nested templates are read file by file from an explicit list, so a long chain of them costs memory, not stack;
// each nested template is loaded before the file nesting it. References to other assets load them on the spot.
class AssetDatabase {
 public:
  // Limits that keep hostile data from exhausting the stack or memory; each is reported with the file and path.
  // Templates inside templates, the outermost counted: a copy of a template nests at most this many files.
  static constexpr std::size_t kMaxTemplateNesting = 64;
  // Levels of objects in one copy, nested templates' objects included; the root is level 1.
  static constexpr std::size_t kMaxObjectDepth = 256;
  // Files loading at once through references ({"asset": ...}), each waiting for the next.
  static constexpr std::size_t kMaxReferenceDepth = 64;
  // Objects in one copy of a template or scene, nested copies counted in full: a few small files nesting each
  // other ten times over would otherwise describe copies far larger than any memory.
  static constexpr std::size_t kMaxObjectCount = 1000000;

  explicit AssetDatabase(std::filesystem::path root = {}, const TypeRegistry& registry = TypeRegistry::Global());
  ~AssetDatabase();
  AssetDatabase(const AssetDatabase&) = delete;
  AssetDatabase& operator=(const AssetDatabase&) = delete;

  // Drops everything loaded from the previous folder.
  void SetRoot(std::filesystem::path root);
  const std::filesystem::path& Root() const { return root_; }
  const TypeRegistry& Registry() const { return *registry_; }

  // Loads once and caches; AssetError with every problem of the file (the same again for a file that failed
  // before), TypeError when it holds another type.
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
  struct Failure {
    std::vector<std::string> problems;
    std::string summary;  // what files including it say: its first own problem, without the operation
  };

  Object& LoadNormalized(const std::string& path);
  // The file's JSON; AssetError (remembered as the file's failure) when it cannot be read.
  nlohmann::json ReadDocument(const std::string& path);
  Object& LoadDocument(const std::string& path, nlohmann::json document);
  std::unique_ptr<Object> BuildDocument(const std::string& path, nlohmann::json document);
  std::unique_ptr<Object> BuildDataAsset(const std::string& path, const nlohmann::json& document,
                                         const std::string& typeName);
  // Loads a template or scene and, first, every template it nests that is not loaded yet, deepest first.
  std::unique_ptr<Object> LoadTemplates(const std::string& path, nlohmann::json document, bool scene);
  // A template loaded as the body of a nested object: a cycle is an error here.
  const class Template& LoadNested(const nlohmann::json& value);
  void Remember(const std::string& path, std::vector<std::string> problems, std::size_t firstOwn);
  // The DataError a file that refers to `path` reports for its failure.
  DataError FailureSeenFrom(const std::string& path, const AssetError& error) const;
  void DropLoadedSince(std::size_t mark);

  std::filesystem::path root_;
  std::filesystem::path canonicalRoot_;
  const TypeRegistry* registry_;
  std::unordered_map<std::string, std::unique_ptr<Object>> loaded_;
  std::unordered_map<std::string, Object*> loading_;  // made but not yet checked: asset references may name them
  std::unordered_map<std::string, Failure> failed_;   // files that failed to load, by normal path
  std::vector<std::string> nestingStack_;             // templates whose tree is not built yet, outermost first
  std::unordered_map<std::string, std::size_t> nestingCount_;  // how often each path is in nestingStack_
  std::size_t loadDepth_ = 0;                                  // LoadDocument calls under way
  std::unordered_map<std::string, Object*> byWrittenPath_;     // references as written, so copies skip the file system
  std::vector<std::string> loadOrder_;                         // paths in loaded_, oldest first, to undo a failed load
};

}  // namespace engine
