/*
 * Turns a path into a loaded, checked object and keeps it. A request is normalized, looked up
 * among the loaded, loading and failed files, and otherwise read, parsed and built either as a
 * data asset or as a template tree. Building can come back for more files: asset references
 * through ResolveAsset, nested templates through LoadNested. Objects under construction sit in
 * loading_, so references back to them resolve, and move to loaded_ once built. loadOrder_ records
 * what was loaded meanwhile, so that a failure can take it all back out.
 */
#include "engine/data/AssetDatabase.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/data/DataAsset.h"
#include "engine/data/FieldProblems.h"
#include "engine/data/JsonReader.h"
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
  // Has to stay the same text that Problem puts in front, or the summaries of other files would
  // carry the operation twice.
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

// Counts a call for the life of the scope.
struct DepthScope {
  explicit DepthScope(std::size_t& depth) : depth_(depth) { ++depth_; }
  ~DepthScope() { --depth_; }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;
  std::size_t& depth_;
};

// Compares whole path components, not characters: "/data/assets2/x" is not inside "/data/assets".
// The root counts as inside itself, which is why Normalize tests for that case separately.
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
  // The raw pointers go before the objects they point to. Clearing loaded_ destroys those objects,
  // so references obtained from LoadObject end here.
  byWrittenPath_.clear();
  loaded_.clear();
  failed_.clear();
  loadOrder_.clear();
  root_ = std::move(root);
  std::error_code error;
  // The weak form also accepts a folder that does not exist yet. Links in the root are resolved
  // here because Normalize compares against paths whose links are resolved too.
  canonicalRoot_ = root_.empty() ? fs::path() : fs::weakly_canonical(fs::absolute(root_), error);
  if (error) canonicalRoot_ = fs::absolute(root_);
  // "assets/" and "assets/sub/.." name the folder itself: no trailing empty part.
  canonicalRoot_ = canonicalRoot_.lexically_normal();
  // A trailing empty part would count as one more component in IsInside, and no file below the
  // folder would match it.
  if (!canonicalRoot_.empty() && !canonicalRoot_.has_filename()) canonicalRoot_ = canonicalRoot_.parent_path();
}

std::string AssetDatabase::Normalize(std::string_view text) const {
  const std::string shown(text);
  if (text.empty()) throw AssetError({Problem("\"\"", "the path is empty")});
  const fs::path path(text);
  // Tested before joining: appending an absolute path with "/" replaces the left side instead of
  // extending it.
  if (path.is_absolute() || path.has_root_name() || path.has_root_directory()) {
    throw AssetError({Problem(shown, "absolute paths are not allowed; paths are relative to the assets folder")});
  }
  if (canonicalRoot_.empty()) throw AssetError({Problem(shown, "no assets folder is set")});
  std::error_code error;
  // Resolves ".." and links first, so the test below sees where the path really leads. The result
  // is also the cache key: "levels/../levels/easy.json" and "levels/easy.json" both become
  // "levels/easy.json". The file need not exist; ReadDocument reports that.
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
    // A path that Normalize refuses can't have been loaded, so it is a plain no here rather than
    // an error.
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
  // Directory iteration has no defined order; sorting gives the same list on every run.
  std::sort(files.begin(), files.end());
  return files;
}

std::string AssetDatabase::TypeNameOf(const Object& object) const {
  // Scenes and templates share one class, so the flag has to tell them apart before the registry
  // is asked.
  if (dynamic_cast<const Template*>(&object)) {
    return static_cast<const Template&>(object).IsScene() ? "Scene" : "Template";
  }
  if (const TypeInfo* type = registry_->FindFor(object)) return type->Name();
  return object.TypeName();
}

Object& AssetDatabase::LoadObject(std::string_view path) {
  const std::string normal = Normalize(path);
  try {
    return LoadNormalized(normal);
  } catch (const nlohmann::json::exception&) {
    // Every value is checked before it is read, so this is a gap in those checks: still say it in our words.
    throw AssetError({Problem(normal, "a value could not be read")});
  }
}

// The maps are tried in this order before the disk is touched. A hit in loading_ returns an object
// that is still being filled, which lets asset references run in a circle: a.json names b.json,
// b.json names a.json and gets the unfinished object. LoadNested must therefore look for nesting
// cycles before it calls this.
Object& AssetDatabase::LoadNormalized(const std::string& path) {
  if (auto it = loaded_.find(path); it != loaded_.end()) return *it->second;
  if (auto it = loading_.find(path); it != loading_.end()) return *it->second;
  if (auto it = failed_.find(path); it != failed_.end()) throw AssetError(it->second.problems);
  return LoadDocument(path, ReadDocument(path));
}

json AssetDatabase::ReadDocument(const std::string& path) {
  try {
    const fs::path file = canonicalRoot_ / path;
    std::error_code error;
    if (!fs::exists(file, error)) throw AssetError({Problem(path, "no such file in the assets folder")});
    if (!fs::is_regular_file(file, error)) throw AssetError({Problem(path, "not a file")});
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw AssetError({Problem(path, std::string("cannot read: ") + std::strerror(errno))});
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    try {
      return JsonReader::Parse(buffer.str());
    } catch (const DataError& e) {
      throw AssetError({Problem(path, e.what())});
    }
  } catch (const AssetError& e) {
    // Catches the throws above as well, so a missing or malformed file is read once and then
    // answered from failed_. All its problems are its own, hence 0.
    Remember(path, e.Problems(), 0);
    throw;
  }
}

Object& AssetDatabase::LoadDocument(const std::string& path, json document) {
  // With 64 calls under way the 65th is refused. This throw lies outside the try block, so the
  // path is not remembered as failed here: the same file may still load when reached by a shorter
  // way.
  if (loadDepth_ >= kMaxReferenceDepth) {
    throw AssetError(
        {Problem(path, fmt::format("references lead through more than {} files loading at once", kMaxReferenceDepth))});
  }
  DepthScope depth(loadDepth_);
  // Everything appended to loadOrder_ after this point was loaded on behalf of this document.
  const std::size_t mark = loadOrder_.size();
  try {
    std::unique_ptr<Object> object = BuildDocument(path, std::move(document));
    Object& result = *object;
    loaded_.emplace(path, std::move(object));
    loadOrder_.push_back(path);
    return result;
  } catch (const AssetError& e) {
    DropLoadedSince(mark);
    // BuildDataAsset and LoadTemplates have already remembered the problems they collected, with
    // the proper first own one; overwriting that would lose it. This covers the early throws, such
    // as a missing "type".
    if (!failed_.contains(path)) Remember(path, e.Problems(), 0);
    throw;
  } catch (...) {
    // Other exceptions undo the loads but leave no entry in failed_ for this path, so a later call
    // tries the file again.
    DropLoadedSince(mark);
    throw;
  }
}

void AssetDatabase::DropLoadedSince(std::size_t mark) {
  // Whatever was loaded meanwhile may point at the failed object: drop it too.
  byWrittenPath_.clear();
  // With loadOrder_ a, b, c and mark 1, b and c are destroyed and a stays. Entries in failed_ are
  // kept. byWrittenPath_ is emptied as a whole because it is keyed by the written text, not by
  // these paths; it fills again on use.
  for (std::size_t i = mark; i < loadOrder_.size(); ++i) loaded_.erase(loadOrder_[i]);
  loadOrder_.resize(std::min(mark, loadOrder_.size()));
}

void AssetDatabase::Remember(const std::string& path, std::vector<std::string> problems, std::size_t firstOwn) {
  Failure failure;
  // firstOwn is the index of the first problem that is the file's own; at or past the end there is
  // none, and the summary only names the file instead of repeating another file's trouble.
  failure.summary = firstOwn < problems.size() ? WithoutOperation(problems[firstOwn]) : path + " failed to load";
  failure.problems = std::move(problems);
  failed_.insert_or_assign(path, std::move(failure));
}

DataError AssetDatabase::FailureSeenFrom(const std::string& path, const AssetError& error) const {
  auto known = failed_.find(path);
  // A failure that was not remembered, such as the limit on loading depth, has no summary, so its
  // first problem stands in and the error is not marked as coming from a failed file.
  DataError seen(known != failed_.end() ? known->second.summary : WithoutOperation(error.Problems().front()));
  if (known != failed_.end()) seen.SetFromFailedFile();
  return seen;
}

std::unique_ptr<Object> AssetDatabase::BuildDocument(const std::string& path, json document) {
  if (!document.is_object())
    throw AssetError({Problem(path, "expected an object at the top, found " + DescribeJson(document))});
  auto typeIt = document.find("type");
  if (typeIt == document.end() || !typeIt->is_string()) {
    throw AssetError({Problem(path, "missing \"type\": the name of a data asset type, \"Template\" or \"Scene\"")});
  }
  // A copy, because the document that typeIt points into is moved away below.
  const std::string typeName = typeIt->get<std::string>();
  if (typeName == "Template" || typeName == "Scene")
    return LoadTemplates(path, std::move(document), typeName == "Scene");
  return BuildDataAsset(path, document, typeName);
}

std::unique_ptr<Object> AssetDatabase::BuildDataAsset(const std::string& path, const json& document,
                                                      const std::string& typeName) {
  const TypeInfo* type = registry_->Find(typeName);
  if (!type) throw AssetError({Problem(path, fmt::format("unknown type '{}'", typeName))});
  if (type->GetCategory() != TypeInfo::Category::DataAsset || !type->CanCreate()) {
    throw AssetError({Problem(path, fmt::format("'{}' is not a data asset type", typeName))});
  }
  std::unique_ptr<Object> made = type->Create();
  made->SetName(fs::path(path).stem().string());
  // The cast is unchecked; the category test above is what makes it valid.
  static_cast<DataAsset&>(*made).SetAssetPath(path);

  // Listed before any field is read, so that a reference leading back to this file finds this
  // object instead of loading it again.
  loading_.emplace(path, made.get());
  // Takes the entry out on every way out. Declared after made, it is destroyed first, so loading_
  // never holds a pointer to an object already gone.
  struct Unlist {
    std::unordered_map<std::string, Object*>& loading;
    const std::string& path;
    ~Unlist() { loading.erase(path); }
  } unlist{loading_, path};
  TemplateParser::Problems problems;
  AssetFieldReader reader(*this, &AssetDatabase::ResolveAsset);
  // A bad field does not end the loop: the problems of all fields are gathered and reported
  // together.
  for (auto it = document.begin(); it != document.end(); ++it) {
    if (it.key() == "type") continue;
    const FieldInfo* field = type->FindField(it.key());
    if (!field) {
      problems.Add(Problem(path, fmt::format("unknown field '{}'", it.key())), false);
      continue;
    }
    try {
      field->Read(it.value(), *made, reader);
    } catch (const DataError& e) {
      problems.Add(Problem(path, fmt::format("field '{}{}': {}", it.key(), e.Where(), e.what())), e);
    }
  }
  // The value checks run only on an object whose fields were all read; otherwise they would judge
  // defaults left behind by failed reads.
  if (problems.Empty()) {
    FieldProblems checks;
    type->CheckValues(*made, checks);
    for (const auto& problem : checks.List()) {
      problems.Add(Problem(path, fmt::format("field '{}': {}", problem.field, problem.detail)), false);
    }
  }
  if (!problems.Empty()) {
    // Stores a copy of the lines, so it must come before they are moved into the exception.
    Remember(path, problems.lines, problems.firstOwn);
    throw AssetError(std::move(problems.lines));
  }
  return made;
}

namespace {

// A template read but not built yet, waiting for the templates it nests.
struct PendingTemplate {
  std::string path;
  json document;
  bool scene = false;
  // Held by pointer, so the address put in loading_ stays valid when the pending list grows and
  // moves its entries.
  std::unique_ptr<Template> made;
  std::vector<std::string> nested;  // normal paths, in order
  std::size_t next = 0;             // the first of them not looked at yet
  std::size_t mark = 0;             // loaded files before it, to drop when it fails
};

}  // namespace

std::unique_ptr<Object> AssetDatabase::LoadTemplates(const std::string& path, json document, bool scene) {
  // Depth first over the nesting, on a list of its own instead of the stack: a file is built once every
  // template it nests is loaded or has failed, so building it never waits on another file's tree.
  std::vector<PendingTemplate> pending;
  const std::size_t stackBase = nestingStack_.size();
  // Removes the last entry whatever its name, so it must be called with the path on top of
  // nestingStack_. nestingCount_ mirrors the stack so that LoadNested can test for a cycle without
  // searching it.
  auto unstack = [this](const std::string& at) {
    nestingStack_.pop_back();
    if (--nestingCount_[at] == 0) nestingCount_.erase(at);
  };
  auto start = [&](const std::string& at, json doc, bool isScene) {
    PendingTemplate read;
    read.path = at;
    read.scene = isScene;
    read.made = std::make_unique<Template>();
    // Has to read the document before the next line moves it away.
    read.nested = NestedTemplatePaths(*this, doc, isScene);
    read.document = std::move(doc);
    read.mark = loadOrder_.size();
    loading_.emplace(at, read.made.get());
    nestingStack_.push_back(at);
    ++nestingCount_[at];
    pending.push_back(std::move(read));
  };
  struct Cleanup {
    AssetDatabase& database;
    std::vector<PendingTemplate>& pending;
    std::size_t stackBase;
    ~Cleanup() {
      // Only when an unexpected error leaves files half done.
      for (const PendingTemplate& left : pending) database.loading_.erase(left.path);
      // Stops at stackBase: an asset reference can start this method inside another run of it,
      // whose entries must stay.
      while (database.nestingStack_.size() > stackBase) {
        const std::string at = database.nestingStack_.back();
        database.nestingStack_.pop_back();
        if (--database.nestingCount_[at] == 0) database.nestingCount_.erase(at);
      }
    }
  } cleanup{*this, pending, stackBase};

  start(path, std::move(document), scene);
  std::unique_ptr<Object> result;
  // If a nests b and b nests c, the list grows to a, b, c; then c is built, b finds it loaded, and
  // a comes last.
  while (!pending.empty()) {
    PendingTemplate& top = pending.back();
    if (top.next < top.nested.size()) {
      // A copy, since start() may reallocate pending, which invalidates top and its strings. For
      // the same reason the loop continues straight after starting a file.
      const std::string next = top.nested[top.next++];
      // One still in loading_ may be a nesting cycle; it is passed over here and reported by
      // LoadNested, which can show the chain.
      if (loaded_.contains(next) || loading_.contains(next) || failed_.contains(next)) continue;
      json doc;
      try {
        doc = ReadDocument(next);
      } catch (const AssetError&) {
        continue;  // remembered; the file nesting it says so
      }
      const auto type = doc.is_object() ? doc.find("type") : doc.end();
      if (doc.is_object() && type != doc.end() && *type == "Template") {
        start(next, std::move(doc), false);
      } else {
        // Not a template: loading it tells what it is, or why it fails, to the file that nests it.
        try {
          LoadDocument(next, std::move(doc));
        } catch (const AssetError&) {
        }
      }
      continue;
    }

    TemplateParser::Problems problems;
    {
      TemplateParser parser(*this, top.path, *top.made, problems);
      bool unstacked = false;
      try {
        // Once the callback has run, the path is off the nesting stack and LoadNested no longer
        // takes it for a cycle. The flag keeps it from being removed twice, or not at all when the
        // parser ends without calling back.
        parser.Parse(top.document, top.scene, [&] {
          unstack(top.path);
          unstacked = true;
        });
      } catch (...) {
        if (!unstacked) unstack(top.path);
        loading_.erase(top.path);
        pending.pop_back();
        throw;
      }
      if (!unstacked) unstack(top.path);
    }
    loading_.erase(top.path);
    PendingTemplate done = std::move(top);
    pending.pop_back();
    if (!problems.Empty()) {
      // For the outermost file the catch block in LoadDocument does this with its own mark. A
      // nested failure does not end the loop: the file nesting it is still built, so its other
      // problems are found too.
      if (!pending.empty()) DropLoadedSince(done.mark);
      Remember(done.path, problems.lines, problems.firstOwn);
      if (pending.empty()) throw AssetError(std::move(problems.lines));
      continue;
    }
    if (pending.empty()) {
      // Not entered in loaded_ here, since LoadDocument does that for the file it was called with.
      // Nested templates started from the list bypass LoadDocument and are entered below.
      result = std::move(done.made);
    } else {
      loaded_.emplace(done.path, std::move(done.made));
      loadOrder_.push_back(done.path);
    }
  }
  return result;
}

Object& AssetDatabase::ResolveAsset(const json& value, const ValueCodec& codec) {
  if (!value.is_object() || value.size() != 1 || !value.contains("asset") || !value["asset"].is_string()) {
    ThrowExpected(codec.describe() + " ({\"asset\": \"path\"} or null)", value);
  }
  const std::string& text = value["asset"].get_ref<const std::string&>();
  Object* target = nullptr;
  if (auto known = byWrittenPath_.find(text); known != byWrittenPath_.end()) target = known->second;
  if (!target) {
    std::string path;
    try {
      path = Normalize(text);
    } catch (const AssetError& e) {
      throw DataError(WithoutOperation(e.Problems().front()));
    }
    try {
      target = &LoadNormalized(path);
    } catch (const AssetError& e) {
      // One line naming the other file; its own problems are told once, under its name.
      throw FailureSeenFrom(path, e);
    }
    // An object still in loading_ may yet fail and be destroyed, so only finished ones are
    // remembered by their written text.
    if (loaded_.contains(path)) byWrittenPath_.emplace(text, target);
  }
  // Tested on cached targets too: the same text may be used by fields of different types.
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
  if (auto known = byWrittenPath_.find(text); known != byWrittenPath_.end()) {
    // ResolveAsset fills the same map, so the hit may be a scene or a data asset. Those fall
    // through to the type error at the end.
    if (auto* templ = dynamic_cast<Template*>(known->second); templ && !templ->IsScene()) return *templ;
  }
  std::string path;
  try {
    path = Normalize(text);
  } catch (const AssetError& e) {
    throw DataError(WithoutOperation(e.Problems()[0]));
  }
  // Must precede LoadNormalized, which would hand out the unfinished template from loading_. With
  // a, b, c on the stack and c nesting b, the chain reads b, c, b.
  if (nestingCount_.contains(path)) {
    auto it = std::find(nestingStack_.begin(), nestingStack_.end(), path);
    std::vector<std::string> chain(it, nestingStack_.end());
    chain.push_back(path);
    throw DataError("nested template cycle: " + ChainText(chain));
  }
  Object* target = nullptr;
  try {
    target = &LoadNormalized(path);
  } catch (const AssetError& e) {
    DataError seen = FailureSeenFrom(path, e);
    // A cycle found further down is this same cycle: tell it once, from where it starts.
    const std::string inner = seen.what();
    if (auto at = inner.find("nested template cycle: "); at != std::string::npos) throw DataError(inner.substr(at));
    throw seen;
  }
  auto* templ = dynamic_cast<Template*>(target);
  // A scene passes the cast as well, so the flag is needed to refuse it as a nested body.
  if (!templ || templ->IsScene()) {
    throw DataError(fmt::format("'{}' is a {}, not a Template", text, TypeNameOf(*target)));
  }
  if (loaded_.contains(path)) byWrittenPath_.emplace(text, target);
  return *templ;
}

}  // namespace engine
