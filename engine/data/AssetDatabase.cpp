#include "engine/data/AssetDatabase.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/data/DataAsset.h"
#include "engine/data/Template.h"
#include "engine/data/TemplateParser.h"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string Problem(const std::string& path, const std::string& detail) {
  return fmt::format("AssetDatabase::Load(): {}: {}", path, detail);
}

// A problem of another file, told from the file that refers to it.
std::string WithoutOperation(const std::string& problem) {
  constexpr std::string_view prefix = "AssetDatabase::Load(): ";
  return problem.starts_with(prefix) ? problem.substr(prefix.size()) : problem;
}

// Reads the fields of a data asset: references to other assets only.
class AssetFieldReader final : public DataReader {
 public:
  explicit AssetFieldReader(AssetDatabase& database, Object& (AssetDatabase::*resolve)(const json&, const ValueCodec&))
      : database_(database), resolve_(resolve) {}
  Object* ResolveSceneRef(const json&, const ValueCodec&) override {
    throw DataError("references to scene objects ({\"ref\": ...}) belong in templates and scenes");
  }
  Object* ResolveAssetRef(const json& value, const ValueCodec& codec) override {
    return &(database_.*resolve_)(value, codec);
  }

 private:
  AssetDatabase& database_;
  Object& (AssetDatabase::*resolve_)(const json&, const ValueCodec&);
};

bool IsInside(const fs::path& path, const fs::path& root) {
  auto [rootEnd, pathEnd] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return rootEnd == root.end();
}

}  // namespace

AssetDatabase::AssetDatabase(fs::path root, const TypeRegistry& registry) : registry_(&registry) {
  SetRoot(std::move(root));
}

AssetDatabase::~AssetDatabase() = default;

void AssetDatabase::SetRoot(fs::path root) {
  byWrittenPath_.clear();
  loaded_.clear();
  loadOrder_.clear();
  root_ = std::move(root);
  std::error_code error;
  canonicalRoot_ = root_.empty() ? fs::path() : fs::weakly_canonical(fs::absolute(root_), error);
  if (error) canonicalRoot_ = fs::absolute(root_);
  // "assets/" and "assets/sub/.." name the folder itself: no trailing empty part.
  canonicalRoot_ = canonicalRoot_.lexically_normal();
  if (!canonicalRoot_.empty() && !canonicalRoot_.has_filename()) canonicalRoot_ = canonicalRoot_.parent_path();
}

std::string AssetDatabase::Normalize(std::string_view text) const {
  const std::string shown(text);
  if (text.empty()) throw AssetError({Problem("\"\"", "the path is empty")});
  const fs::path path(text);
  if (path.is_absolute() || path.has_root_name() || path.has_root_directory()) {
    throw AssetError({Problem(shown, "absolute paths are not allowed; paths are relative to the assets folder")});
  }
  if (canonicalRoot_.empty()) throw AssetError({Problem(shown, "no assets folder is set")});
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(canonicalRoot_ / path, error);
  if (error) throw AssetError({Problem(shown, "cannot resolve the path: " + error.message())});
  if (!IsInside(resolved, canonicalRoot_) || resolved == canonicalRoot_) {
    throw AssetError({Problem(shown, "the path leaves the assets folder")});
  }
  return resolved.lexically_relative(canonicalRoot_).generic_string();
}

bool AssetDatabase::IsLoaded(std::string_view path) const {
  try {
    return loaded_.contains(Normalize(path));
  } catch (const AssetError&) {
    return false;
  }
}

std::vector<std::string> AssetDatabase::ListFiles() const {
  std::vector<std::string> files;
  std::error_code error;
  if (canonicalRoot_.empty() || !fs::is_directory(canonicalRoot_, error)) return files;
  for (auto it = fs::recursive_directory_iterator(canonicalRoot_, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // Its own error code: a broken entry (a dangling link) must neither end the walk nor be skipped; loading it
    // reports it.
    std::error_code entryError;
    if (it->path().extension() == ".json" && !it->is_directory(entryError)) {
      files.push_back(it->path().lexically_relative(canonicalRoot_).generic_string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string AssetDatabase::TypeNameOf(const Object& object) const {
  if (dynamic_cast<const Template*>(&object)) {
    return static_cast<const Template&>(object).IsScene() ? "Scene" : "Template";
  }
  if (const TypeInfo* type = registry_->FindFor(object)) return type->Name();
  return object.TypeName();
}

Object& AssetDatabase::LoadObject(std::string_view path) { return LoadNormalized(Normalize(path)); }

Object& AssetDatabase::LoadNormalized(const std::string& path) {
  if (auto it = loaded_.find(path); it != loaded_.end()) return *it->second;
  if (auto it = loading_.find(path); it != loading_.end()) return *it->second;
  const std::size_t mark = loadOrder_.size();
  try {
    std::unique_ptr<Object> object = ParseFile(path);
    Object& result = *object;
    loaded_.emplace(path, std::move(object));
    loadOrder_.push_back(path);
    return result;
  } catch (...) {
    // Whatever was loaded meanwhile may point at the failed object: drop it too.
    byWrittenPath_.clear();
    for (std::size_t i = mark; i < loadOrder_.size(); ++i) loaded_.erase(loadOrder_[i]);
    loadOrder_.resize(mark);
    throw;
  }
}

std::unique_ptr<Object> AssetDatabase::ParseFile(const std::string& path) {
  const fs::path file = canonicalRoot_ / path;
  std::error_code error;
  if (!fs::exists(file, error)) throw AssetError({Problem(path, "no such file in the assets folder")});
  if (!fs::is_regular_file(file, error)) throw AssetError({Problem(path, "not a file")});
  std::ifstream stream(file, std::ios::binary);
  if (!stream) throw AssetError({Problem(path, std::string("cannot read: ") + std::strerror(errno))});
  std::ostringstream buffer;
  buffer << stream.rdbuf();

  json document;
  try {
    document = json::parse(buffer.str(), nullptr, true, true);
  } catch (const json::parse_error& e) {
    std::string what = e.what();
    // "[json.exception.parse_error.101] parse error at line 1, column 9: ..." without the library's tag.
    if (auto close = what.find("] "); what.starts_with("[json.exception") && close != std::string::npos) {
      what.erase(0, close + 2);
    }
    throw AssetError({Problem(path, what)});
  }
  if (!document.is_object())
    throw AssetError({Problem(path, "expected an object at the top, found " + DescribeJson(document))});
  auto typeIt = document.find("type");
  if (typeIt == document.end() || !typeIt->is_string()) {
    throw AssetError({Problem(path, "missing \"type\": the name of a data asset type, \"Template\" or \"Scene\"")});
  }
  const std::string& typeName = typeIt->get_ref<const std::string&>();

  if (typeName == "Template" || typeName == "Scene") {
    auto made = std::make_unique<Template>();
    loading_.emplace(path, made.get());
    nestingStack_.push_back(path);
    std::vector<std::string> problems;
    try {
      TemplateParser parser(*this, path, *made, problems);
      parser.Parse(document, typeName == "Scene", [this] { nestingStack_.pop_back(); });
    } catch (...) {
      if (!nestingStack_.empty() && nestingStack_.back() == path) nestingStack_.pop_back();
      loading_.erase(path);
      throw;
    }
    if (!nestingStack_.empty() && nestingStack_.back() == path) nestingStack_.pop_back();
    loading_.erase(path);
    if (!problems.empty()) throw AssetError(std::move(problems));
    return made;
  }

  const TypeInfo* type = registry_->Find(typeName);
  if (!type) throw AssetError({Problem(path, fmt::format("unknown type '{}'", typeName))});
  if (type->GetCategory() != TypeInfo::Category::DataAsset || !type->CanCreate()) {
    throw AssetError({Problem(path, fmt::format("'{}' is not a data asset type", typeName))});
  }
  std::unique_ptr<Object> made = type->Create();
  made->SetName(fs::path(path).stem().string());
  static_cast<DataAsset&>(*made).SetAssetPath(path);

  loading_.emplace(path, made.get());
  std::vector<std::string> problems;
  AssetFieldReader reader(*this, &AssetDatabase::ResolveAsset);
  for (auto it = document.begin(); it != document.end(); ++it) {
    if (it.key() == "type") continue;
    const FieldInfo* field = type->FindField(it.key());
    if (!field) {
      problems.push_back(Problem(path, fmt::format("unknown field '{}'", it.key())));
      continue;
    }
    try {
      field->Read(it.value(), *made, reader);
    } catch (const DataError& e) {
      problems.push_back(Problem(path, fmt::format("field '{}{}': {}", it.key(), e.Where(), e.what())));
    }
  }
  loading_.erase(path);
  if (!problems.empty()) throw AssetError(std::move(problems));
  return made;
}

Object& AssetDatabase::ResolveAsset(const json& value, const ValueCodec& codec) {
  if (!value.is_object() || value.size() != 1 || !value.contains("asset") || !value["asset"].is_string()) {
    ThrowExpected(codec.describe() + " ({\"asset\": \"path\"} or null)", value);
  }
  const std::string& text = value["asset"].get_ref<const std::string&>();
  Object* target = nullptr;
  if (auto known = byWrittenPath_.find(text); known != byWrittenPath_.end()) target = known->second;
  try {
    if (!target) {
      const std::string path = Normalize(text);
      target = &LoadNormalized(path);
      if (loaded_.contains(path)) byWrittenPath_.emplace(text, target);
    }
  } catch (const AssetError& e) {
    // The other file's first problem names that file: enough to find it, and validation lists the rest.
    throw DataError(WithoutOperation(e.Problems().front()));
  }
  if (codec.accepts && !codec.accepts(target)) {
    throw DataError(fmt::format("'{}' is a {}, not a {}", text, TypeNameOf(*target), codec.targetName));
  }
  return *target;
}

const Template& AssetDatabase::LoadNested(const json& value) {
  const json* pathValue = &value;
  if (value.is_object() && value.size() == 1 && value.contains("asset")) pathValue = &value["asset"];
  if (!pathValue->is_string()) ThrowExpected("a template path (\"templates/x.json\" or {\"asset\": ...})", value);
  const std::string& text = pathValue->get_ref<const std::string&>();
  std::string path;
  try {
    path = Normalize(text);
  } catch (const AssetError& e) {
    throw DataError(WithoutOperation(e.Problems()[0]));
  }
  if (auto it = std::find(nestingStack_.begin(), nestingStack_.end(), path); it != nestingStack_.end()) {
    std::string chain;
    for (; it != nestingStack_.end(); ++it) chain += *it + " -> ";
    throw DataError("nested template cycle: " + chain + path);
  }
  Object* target = nullptr;
  try {
    target = &LoadNormalized(path);
  } catch (const AssetError& e) {
    const std::string inner = WithoutOperation(e.Problems().front());
    // A cycle found further down is this same cycle: tell it once, from where it starts.
    if (auto at = inner.find("nested template cycle: "); at != std::string::npos) throw DataError(inner.substr(at));
    throw DataError(inner);
  }
  auto* templ = dynamic_cast<Template*>(target);
  if (!templ || templ->IsScene()) {
    throw DataError(fmt::format("'{}' is a {}, not a Template", text, TypeNameOf(*target)));
  }
  return *templ;
}

}  // namespace engine
