/*
 * Reads a template or scene document into a tree of nodes and gathers every problem as a message
 * instead of stopping at the first. Parse works in passes over shared state: ids are collected,
 * nodes are built from the JSON, then nodes are indexed by id and counted, and only then are field
 * values read. That order matters because a reference may point to an object further down the
 * file. The path held in at_ follows the walk and gives each message its place. Overrides are
 * checked last, by composing the values a copy would end with.
 */
#include "engine/data/TemplateParser.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "engine/data/AssetDatabase.h"
#include "engine/data/FieldProblems.h"
#include "engine/data/TypeInfo.h"
#include "engine/data/ValueCodec.h"

namespace engine {

using nlohmann::json;

// The result points at strings inside `value`, so it must not outlive that JSON. One unknown
// member, or one that is not a string, rejects the whole value: {"ref": "a", "component": null} is
// an error, not a reference without a component.
SceneRefText ReadSceneRefText(const json& value) {
  SceneRefText text;
  bool shapeOk = value.is_object();
  if (shapeOk) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it.key() == "ref" && it.value().is_string()) {
        text.id = &it.value().get_ref<const std::string&>();
      } else if (it.key() == "component" && it.value().is_string()) {
        text.component = &it.value().get_ref<const std::string&>();
      } else {
        shapeOk = false;
      }
    }
  }
  // An empty object passes the loop with shapeOk still true, so the missing id needs its own test.
  if (!shapeOk || !text.id) {
    ThrowExpected("a reference {\"ref\": \"id\"} (with \"component\": \"Type\" for a component) or null", value);
  }
  return text;
}

// A nested root can itself be a copy of another template, so this recurses to the innermost one
// first and adds each outer level's components after it.
void CollectComponentTypes(const TemplateNode& node, std::vector<const TypeInfo*>& out) {
  if (node.nested) CollectComponentTypes(node.nested->Root(), out);
  for (const auto& component : node.components) out.push_back(component.type);
}

namespace {

// Children of a node as a copy has them: the nested template's first, then the node's own.
template <class Visit>
bool ForEachChild(const TemplateNode& node, Visit&& visit) {
  // Stops as soon as `visit` returns true and passes that on. Because the nested children come
  // first, a name used both there and in the node's own children finds the nested one.
  if (node.nested && ForEachChild(node.nested->Root(), visit)) return true;
  for (const TemplateNode& child : node.children) {
    if (visit(child)) return true;
  }
  return false;
}

// Values for the object itself that a plain read can check; references make no sense there.
class PlainReader final : public DataReader {
 public:
  Object* ResolveSceneRef(const json&, const ValueCodec&) override {
    throw DataError("references are not allowed here");
  }
  Object* ResolveAssetRef(const json&, const ValueCodec&) override {
    throw DataError("references are not allowed here");
  }
};

// Reads values of another file's components again to see what a copy ends with: references inside the tree are
// that file's business (it checked them), assets resolve as usual.
class ComposingReader final : public DataReader {
 public:
  explicit ComposingReader(AssetDatabase& database) : database_(database) {}
  // Null stands for any reference here, so the composed instance is good for value checks but has
  // no links to other objects.
  Object* ResolveSceneRef(const json&, const ValueCodec&) override { return nullptr; }
  Object* ResolveAssetRef(const json& value, const ValueCodec& codec) override {
    return &database_.ResolveAsset(value, codec);
  }

 private:
  AssetDatabase& database_;
};

// The text of a "template" member, or nullptr when it has another shape (the parser reports that).
const std::string* NestedTemplateText(const json& value) {
  // Accepts both "a.json" and {"asset": "a.json"}. A second member beside "asset" leaves `text` on
  // the object itself, which is not a string and gives nullptr.
  const json* text = &value;
  if (value.is_object() && value.size() == 1 && value.contains("asset")) text = &value.find("asset").value();
  return text->is_string() ? &text->get_ref<const std::string&>() : nullptr;
}

// Walks parents before children and skips malformed parts without a word, since ParseNode reports
// them later. `seen` compares the text as written, so a template used a hundred times is listed
// once.
void CollectNested(const json& object, std::size_t level, std::unordered_set<std::string>& seen,
                   std::vector<const std::string*>& out) {
  if (!object.is_object()) return;
  if (auto templ = object.find("template"); templ != object.end()) {
    if (const std::string* text = NestedTemplateText(*templ); text && seen.insert(*text).second) out.push_back(text);
  }
  auto children = object.find("children");
  // The same depth limit as in ParseChildren: objects below it are never parsed, so their
  // templates are not needed.
  if (children == object.end() || !children->is_array() || level >= AssetDatabase::kMaxObjectDepth) return;
  for (const json& child : *children) CollectNested(child, level + 1, seen, out);
}

// Turns the exception into a result, so that ParseNode can report it and go on with the next
// member. `error` is written only on failure.
template <class V>
bool ReadPlain(const json& value, V& out, std::string& error) {
  PlainReader reader;
  try {
    FieldTraits<V>::Read(value, out, reader);
    return true;
  } catch (const DataError& e) {
    error = e.what();
    return false;
  }
}

}  // namespace

// Duplicates are dropped twice: `seen` by the text as written, then `normal` by the normalised
// path, because two different texts may name the same file.
std::vector<std::string> NestedTemplatePaths(const AssetDatabase& database, const json& document, bool scene) {
  std::unordered_set<std::string> seen;
  std::vector<const std::string*> texts;
  if (!document.is_object()) return {};
  auto body = document.find(scene ? "objects" : "root");
  if (body == document.end()) return {};
  if (!scene) {
    CollectNested(*body, 1, seen, texts);
  } else if (body->is_array()) {
    for (const json& object : *body) CollectNested(object, 1, seen, texts);
  }
  std::vector<std::string> paths;
  std::unordered_set<std::string> normal;
  for (const std::string* text : texts) {
    try {
      std::string path = database.Normalize(*text);
      if (normal.insert(path).second) paths.push_back(std::move(path));
    } catch (const AssetError&) {
      // told where the member is parsed
    }
  }
  return paths;
}

// Up to 16 names are shown in full. With 20, names 0 to 7 are written, then "... (4 more)", then
// names 12 to 19.
std::string ChainText(const std::vector<std::string>& paths) {
  constexpr std::size_t kShown = 8;  // names shown from each end of a longer chain
  std::string text;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (paths.size() > 2 * kShown && i == kShown) {
      text += fmt::format(" -> ... ({} more)", paths.size() - 2 * kShown);
      // One less than the next index to show, because the loop's ++i still runs after continue:
      // with 20 paths i becomes 11 and then 12.
      i = paths.size() - kShown - 1;
      continue;
    }
    if (!text.empty()) text += " -> ";
    text += paths[i];
  }
  return text;
}

// An empty path gives `root` itself. Each step goes one level down and takes the first child of
// that name, so a later sibling with the same name cannot be reached.
const TemplateNode* FindTemplateNode(const TemplateNode& root, const std::vector<std::string>& path) {
  const TemplateNode* node = &root;
  for (const std::string& name : path) {
    const TemplateNode* found = nullptr;
    ForEachChild(*node, [&](const TemplateNode& child) {
      if (child.name != name) return false;
      found = &child;
      return true;
    });
    if (!found) return nullptr;
    node = found;
  }
  return node;
}

// Checks references while loading: ids must exist in the file and carry a component of the right type.
class TemplateParser::CheckingReader final : public DataReader {
 public:
  explicit CheckingReader(TemplateParser& parser) : parser_(parser) {}

  // Nothing is instantiated while loading, so success is a nullptr result and failure is a
  // DataError. It reads nodesById_, so it may run only after Parse has indexed the tree.
  Object* ResolveSceneRef(const json& value, const ValueCodec& codec) override {
    const SceneRefText text = ReadSceneRefText(value);
    const int index = parser_.out_.FindId(*text.id);
    if (index < 0) throw DataError(fmt::format("no object with id '{}' in this file", *text.id));
    // For a reference to the object itself the id alone is enough; its components do not matter.
    if (codec.targetIsSceneObject) {
      if (text.component) throw DataError("\"component\" is only for references to components");
      return nullptr;
    }
    // CollectIds notes ids from the raw JSON, but ParseNode gives up on an object whose "template"
    // fails, possibly before its id is set. Such an id is known yet has no node.
    if (!parser_.nodesById_[index]) throw DataError(fmt::format("object '{}' could not be read", *text.id));
    std::vector<const TypeInfo*> types;
    CollectComponentTypes(*parser_.nodesById_[index], types);
    if (text.component) {
      const TypeInfo* wanted = parser_.database_.Registry().Find(*text.component);
      if (!wanted || wanted->GetCategory() != TypeInfo::Category::Component) {
        throw DataError(fmt::format("unknown component type '{}'", *text.component));
      }
      // A type that can be created is tested at once through its prototype. An abstract one has no
      // instance to test, so it is left to the loop over the object's real components.
      if (wanted->CanCreate() && !codec.accepts(&parser_.Prototype(*wanted))) {
        throw DataError(fmt::format("a {} is not a {}", wanted->Name(), codec.targetName));
      }
      // The object's own components decide: `wanted` may be an abstract base.
      bool present = false;
      // `present` keeps two failures apart: the object has such a component but the field cannot
      // hold it, or it has none at all.
      for (const TypeInfo* type : types) {
        if (!type->DerivesFrom(*wanted)) continue;
        present = true;
        if (codec.accepts(&parser_.Prototype(*type))) return nullptr;
      }
      if (present) throw DataError(fmt::format("a {} is not a {}", wanted->Name(), codec.targetName));
      throw DataError(fmt::format("object '{}' has no {} component", *text.id, wanted->Name()));
    }
    // Without a "component" name, one component that the field accepts is enough.
    for (const TypeInfo* type : types) {
      if (codec.accepts(&parser_.Prototype(*type))) return nullptr;
    }
    throw DataError(fmt::format("object '{}' has no {} component", *text.id, codec.targetName));
  }

  Object* ResolveAssetRef(const json& value, const ValueCodec& codec) override {
    return &parser_.database_.ResolveAsset(value, codec);
  }

 private:
  TemplateParser& parser_;
};

// One component of an object in a copy, with the lists of values a copy reads into it, first to last, and the
// overrides of the node being checked among them.
struct TemplateParser::Composed {
  const TypeInfo* type;
  // Borrowed from the nodes, starting with the component's own fields. A later layer overwrites
  // what an earlier one set.
  std::vector<const std::vector<TemplateNode::FieldValue>*> layers;
  // Only overrides written on the node under check, so a problem can be blamed on a line of this
  // file and not on a nested template's.
  std::vector<const TemplateNode::Override*> here;
};

namespace {

// The components of the object at path[from...] below `node` as a copy has them, with every override on the way
// applied as Instantiate applies them: inner templates' first. Those of `owner` are noted in `here`.
void Compose(const TemplateNode& node, const std::vector<std::string>& path, std::size_t from,
             const TemplateNode* owner, std::vector<TemplateParser::Composed>& out);

}  // namespace

void TemplateParser::Problems::Add(std::string line, bool fromFailedFile) {
  // Taken before the push, so it is the index of the line about to be added. It is set once: after
  // one foreign and two own problems it stays 1.
  if (!fromFailedFile && firstOwn == static_cast<std::size_t>(-1)) firstOwn = lines.size();
  lines.push_back(std::move(line));
}

void TemplateParser::Problems::Add(std::string line, const DataError& error) {
  Add(std::move(line), error.FromFailedFile());
}

// Keeps references to all its arguments, `path` included, so they must outlive the parser. The
// ids, path and prototypes are not reset between calls, so one parser serves one file.
TemplateParser::TemplateParser(AssetDatabase& database, const std::string& path, Template& out, Problems& problems)
    : database_(database), path_(path), out_(out), problems_(problems) {}

TemplateParser::~TemplateParser() = default;

// Only records the problem and returns; callers decide for themselves whether to drop the part
// they were reading. An empty `where` means the file as a whole.
void TemplateParser::Report(const std::string& where, const std::string& detail, bool fromFailedFile) {
  problems_.Add(where.empty() ? fmt::format("AssetDatabase::Load(): {}: {}", path_, detail)
                              : fmt::format("AssetDatabase::Load(): {}: {}: {}", path_, where, detail),
                fromFailedFile);
}

// The document must be a JSON object, since the member loop asks each entry for its key. Missing
// or malformed parts are reported and the later passes still run on what could be read.
void TemplateParser::Parse(const json& document, bool scene, const std::function<void()>& treeBuilt) {
  out_.assetPath_ = path_;
  out_.isScene_ = scene;
  out_.database_ = &database_;
  // Must come before any ParseNode call: a template's root takes this as its default name.
  // "units/orc.json" gives "orc".
  out_.SetName(std::filesystem::path(path_).stem().string());

  const char* body = scene ? "objects" : "root";
  for (auto it = document.begin(); it != document.end(); ++it) {
    if (it.key() != "type" && it.key() != body) Report("", fmt::format("unknown member '{}'", it.key()));
  }
  auto bodyIt = document.find(body);
  std::vector<const json*> roots;
  if (scene) {
    if (bodyIt == document.end() || !bodyIt->is_array()) {
      Report("", "expected \"objects\": a list of objects");
    } else {
      for (const json& object : *bodyIt) roots.push_back(&object);
    }
  } else if (bodyIt == document.end()) {
    Report("", "expected \"root\": the template's object");
  } else {
    roots.push_back(&*bodyIt);
  }

  // A root's path: "root", or "objects[i]" in a scene.
  auto atRoot = [&](std::size_t i, auto&& work) {
    DataPath::Scope member(at_, body);
    if (!scene) return work();
    DataPath::Scope index(at_, i);
    work();
  };
  // All ids are collected before a node is built, because ParseNode asks FindId for the index of
  // each object's id.
  for (std::size_t i = 0; i < roots.size(); ++i) atRoot(i, [&] { CollectIds(*roots[i], 1); });
  out_.roots_.resize(roots.size());
  for (std::size_t i = 0; i < roots.size(); ++i) atRoot(i, [&] { ParseNode(*roots[i], out_.roots_[i], 1, !scene); });
  // Root() takes the front of the list, so a template gets an empty root even when "root" is
  // missing. The problem was reported above.
  if (!scene && out_.roots_.empty()) out_.roots_.emplace_back();

  // IndexNodes stores node addresses, so it must wait until no list of roots or children grows any
  // more.
  nodesById_.assign(out_.ids_.size(), nullptr);
  for (const TemplateNode& root : out_.roots_) IndexNodes(root);
  out_.objectCount_ = 0;
  for (const TemplateNode& root : out_.roots_) out_.objectCount_ += CountObjects(root);
  if (out_.objectCount_ > AssetDatabase::kMaxObjectCount) {
    // Every template it nests is within the limit, so the count has not overflowed.
    Report("", fmt::format("a copy would hold {} objects, more than {}", out_.objectCount_,
                           AssetDatabase::kMaxObjectCount));
  }
  // The tree, its count and its depths are final here, but the components' values are not decoded
  // yet.
  treeBuilt();

  // Needs nodesById_ for references. It runs even when earlier passes reported problems, so one
  // load shows as many of them as possible.
  CheckValues();
}

// Numbers ids from 0 in the order they first appear, parents before children. The ids "a", "b",
// "a" give a = 0 and b = 1, and the second "a" is reported with the place of the first.
void TemplateParser::CollectIds(const json& node, std::size_t level) {
  if (!node.is_object()) return;
  if (auto id = node.find("id"); id != node.end() && id->is_string()) {
    const std::string& text = id->get_ref<const std::string&>();
    // The empty text is a placeholder: a single lookup both detects a duplicate and reserves the
    // entry that is filled in below.
    auto [it, added] = idWhere_.emplace(text, std::string());
    if (!added) {
      Report(at_.Text(), fmt::format("duplicate id '{}' (first given at {})", text, it->second));
    } else {
      it->second = at_.Text();
      out_.ids_.emplace(text, static_cast<int>(out_.ids_.size()));
    }
  }
  auto children = node.find("children");
  if (children == node.end() || !children->is_array() || level >= AssetDatabase::kMaxObjectDepth) return;
  DataPath::Scope member(at_, "children");
  for (std::size_t i = 0; i < children->size(); ++i) {
    DataPath::Scope index(at_, i);
    CollectIds((*children)[i], level + 1);
  }
}

// On false the caller leaves the object as it is and reads none of its other members, so a failed
// template does not cause a string of follow-up messages about its overrides.
bool TemplateParser::ParseNested(const json& value, TemplateNode& node, std::size_t level) {
  const std::string where = at_.Text();
  const Template* nested = nullptr;
  try {
    nested = &database_.LoadNested(value);
  } catch (const DataError& e) {
    Report(where, fmt::format("'template': {}", e.what()), e.FromFailedFile());
    return false;
  }
  if (nested->NestingDepth() + 1 > AssetDatabase::kMaxTemplateNesting) {
    // Lists this file first and then follows the deepest branch down, so the message shows the
    // very chain that breaks the limit.
    std::vector<std::string> chain{path_};
    for (const Template* t = nested; t; t = t->DeepestNested()) chain.push_back(t->AssetPath());
    Report(where, fmt::format("'template': templates nest more than {} levels deep here: {}",
                              AssetDatabase::kMaxTemplateNesting, ChainText(chain)));
    return false;
  }
  // The copy's root takes this node's own level rather than one below it, hence the -1: a template
  // 2 levels deep placed at level 3 reaches level 4.
  const std::size_t depth = level - 1 + nested->ObjectDepth();
  if (depth > AssetDatabase::kMaxObjectDepth) {
    Report(where,
           fmt::format("'template': objects nest more than {} levels deep here: a copy of {} ({} levels) at "
                       "level {} makes {}",
                       AssetDatabase::kMaxObjectDepth, nested->AssetPath(), nested->ObjectDepth(), level, depth));
    return false;
  }
  // Set only after both limits hold, so the functions that recurse through `nested` stay within
  // them.
  node.nested = nested;
  // Both members change together, which keeps DeepestNested() on the chain that NestingDepth()
  // counts. Of two equally deep templates the first one stays.
  if (nested->NestingDepth() + 1 > out_.nestingDepth_) {
    out_.nestingDepth_ = nested->NestingDepth() + 1;
    out_.deepestNested_ = nested;
  }
  out_.objectDepth_ = std::max(out_.objectDepth_, depth);
  // The node starts from the nested root's own values, and members given in this file replace them
  // afterwards. The hasX flags stay false for values merely taken over. Components and children
  // are not copied; they are reached through `nested`.
  const TemplateNode& base = nested->Root();
  node.name = base.name;
  node.active = base.active;
  node.layer = base.layer;
  node.position = base.position;
  node.rotation = base.rotation;
  node.scale = base.scale;
  return true;
}

// An object with a bad member is still kept, with its other members read, so each mistake gets its
// own message. Only a value that is not an object or a failed template ends it early.
void TemplateParser::ParseNode(const json& value, TemplateNode& node, std::size_t level, bool isRoot) {
  const std::string where = at_.Text();
  if (!value.is_object()) {
    Report(where, "expected an object, found " + DescribeJson(value));
    return;
  }
  node.name = isRoot ? out_.Name() : "Object";
  out_.objectDepth_ = std::max(out_.objectDepth_, level);
  // Read ahead of the loop, whatever its place in the file: it fills in the base values that
  // "name" or "position" then replace, and "overrides" is accepted only once node.nested is set.
  if (auto templ = value.find("template"); templ != value.end()) {
    if (!ParseNested(*templ, node, level)) return;
  }

  std::string error;
  for (auto it = value.begin(); it != value.end(); ++it) {
    const std::string& key = it.key();
    const json& member = it.value();
    if (key == "template") continue;
    bool ok = true;
    if (key == "name") {
      ok = ReadPlain(member, node.name, error);
      // Means that the member was given, not that it was readable; a failed read is reported at
      // the end of this round.
      node.hasName = true;
    } else if (key == "id") {
      if (!member.is_string()) {
        ok = false;
        error = "expected a string, found " + DescribeJson(member);
      } else {
        node.idIndex = out_.FindId(member.get_ref<const std::string&>());
      }
    } else if (key == "active") {
      ok = ReadPlain(member, node.active, error);
      node.hasActive = true;
    } else if (key == "layer") {
      ok = ReadPlain(member, node.layer, error);
      // The range is tested only after a successful read, so a value of the wrong type gives one
      // message and not two.
      if (ok && (node.layer < 0 || node.layer > 31)) {
        ok = false;
        error = fmt::format("layer {} is not in 0..31", node.layer);
      }
      node.hasLayer = true;
    } else if (key == "position") {
      ok = ReadPlain(member, node.position, error);
      node.hasPosition = true;
    } else if (key == "rotation") {
      ok = ReadPlain(member, node.rotation, error);
      node.hasRotation = true;
    } else if (key == "scale") {
      ok = ReadPlain(member, node.scale, error);
      node.hasScale = true;
    } else if (key == "components" || key == "children" || (key == "overrides" && node.nested)) {
      if (!member.is_array()) {
        ok = false;
        error = "expected a list, found " + DescribeJson(member);
      } else if (key == "children") {
        ParseChildren(member, node, level);
      } else {
        DataPath::Scope list(at_, key);
        for (std::size_t i = 0; i < member.size(); ++i) {
          DataPath::Scope index(at_, i);
          if (key == "components") {
            ParseComponent(member[i], node);
          } else {
            ParseOverride(member[i], node);
          }
        }
      }
    } else if (key == "overrides") {
      ok = false;
      error = "only an object made from a \"template\" has overrides";
    } else {
      Report(where, fmt::format("unknown member '{}'", key));
    }
    if (!ok) Report(where, fmt::format("'{}': {}", key, error));
  }
}

void TemplateParser::ParseChildren(const json& list, TemplateNode& node, std::size_t level) {
  DataPath::Scope member(at_, "children");
  // `level` is this node's, and its children would be one deeper, so a node at the limit may have
  // only an empty list.
  if (level >= AssetDatabase::kMaxObjectDepth) {
    // Told once per file: every deeper child would say the same.
    if (!list.empty() && !tooDeepReported_) {
      DataPath::Scope index(at_, std::size_t{0});
      Report(at_.Text(), fmt::format("objects nest more than {} levels deep", AssetDatabase::kMaxObjectDepth));
      tooDeepReported_ = true;
    }
    return;
  }
  // Reserving the full size keeps finished subtrees from being moved as siblings are added.
  node.children.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    DataPath::Scope index(at_, i);
    node.children.emplace_back();
    ParseNode(list[i], node.children.back(), level + 1, false);
  }
}

// A component with a bad type is reported and left out of the node, so everything in
// node.components has a type that can be created.
void TemplateParser::ParseComponent(const json& value, TemplateNode& node) {
  const std::string where = at_.Text();
  if (!value.is_object()) {
    Report(where, "expected a component object {\"type\": ...}, found " + DescribeJson(value));
    return;
  }
  auto typeIt = value.find("type");
  if (typeIt == value.end() || !typeIt->is_string()) {
    Report(where, "missing \"type\": the component's type name");
    return;
  }
  const std::string& typeName = typeIt->get_ref<const std::string&>();
  const TypeInfo* type = database_.Registry().Find(typeName);
  if (!type) {
    Report(where, fmt::format("unknown type '{}'", typeName));
    return;
  }
  if (type->GetCategory() != TypeInfo::Category::Component || !type->CanCreate()) {
    Report(where, fmt::format("'{}' is not a component type that can be created", typeName));
    return;
  }
  // `values` stays empty here; CheckNode fills it once the fields have been read without error.
  TemplateNode::ComponentData component{type, {}, where, {}};
  ParseFields(value, *type, component.fields, where, "type");
  node.components.push_back(std::move(component));
}

// Called only for a node whose `nested` is set. An override with a bad target or type is dropped,
// so later passes can rely on its path and type without testing them again.
void TemplateParser::ParseOverride(const json& value, TemplateNode& node) {
  const std::string where = at_.Text();
  if (!value.is_object()) {
    Report(where, "expected an override object {\"object\": ..., \"type\": ...}, found " + DescribeJson(value));
    return;
  }
  TemplateNode::Override override;
  override.where = where;
  if (auto object = value.find("object"); object != value.end()) {
    if (!object->is_string()) {
      Report(where, "'object': expected a path of child names, found " + DescribeJson(*object));
      return;
    }
    const std::string& text = object->get_ref<const std::string&>();
    override.objectText = text;
    std::size_t start = 0;
    // "arm/hand" gives "arm" (0 to 3) and then "hand" (4 to 8); start becomes 9 and the loop ends.
    // An empty text gives no names and so means the root. "arm/" gives "arm" and an empty name,
    // because start equal to the size still counts.
    while (start <= text.size() && !text.empty()) {
      const std::size_t end = std::min(text.find('/', start), text.size());
      override.objectPath.push_back(text.substr(start, end - start));
      start = end + 1;
    }
  }
  // Searches the nested template only. Children that this node adds itself are not targets, as
  // their values can be written in place.
  const TemplateNode* target = FindTemplateNode(node.nested->Root(), override.objectPath);
  if (!target) {
    Report(where,
           fmt::format("'object': '{}' has no object '{}'", node.nested->AssetPath(), value.value("object", "")));
    return;
  }
  auto typeIt = value.find("type");
  if (typeIt == value.end() || !typeIt->is_string()) {
    Report(where, "missing \"type\": the type of the component to override");
    return;
  }
  const std::string& typeName = typeIt->get_ref<const std::string&>();
  override.type = database_.Registry().Find(typeName);
  if (!override.type) {
    Report(where, fmt::format("unknown type '{}'", typeName));
    return;
  }
  std::vector<const TypeInfo*> types;
  CollectComponentTypes(*target, types);
  bool present = false;
  for (const TypeInfo* type : types) present = present || type->DerivesFrom(*override.type);
  if (!present) {
    Report(where, fmt::format("the object has no {} component to override", typeName));
    return;
  }
  // Names are looked up in the type as written, which may be a base of the component that is
  // really there.
  ParseFields(value, *override.type, override.fields, where, "object");
  node.overrides.push_back(std::move(override));
}

// Only field names are checked here. The values are kept unread because a reference among them may
// name an object that has not been parsed yet. An unknown field is reported and skipped without
// losing the others.
void TemplateParser::ParseFields(const json& value, const TypeInfo& type, std::vector<TemplateNode::FieldValue>& out,
                                 const std::string& where, const char* reserved) {
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (it.key() == "type" || it.key() == reserved) continue;
    const FieldInfo* field = type.FindField(it.key());
    if (!field) {
      Report(where, fmt::format("unknown field '{}'", it.key()));
      continue;
    }
    out.push_back({field, it.value()});
  }
}

// Stays within this file's own nodes: ids inside a nested template belong to that template and
// cannot be referred to from here. With a duplicate id, already reported, the later node takes the
// place.
void TemplateParser::IndexNodes(const TemplateNode& node) {
  if (node.idIndex >= 0) nodesById_[node.idIndex] = &node;
  for (const TemplateNode& child : node.children) IndexNodes(child);
}

std::size_t TemplateParser::CountObjects(const TemplateNode& node) const {
  // The nested count includes its root, which is this very object, so nothing is added for the
  // node itself. A template of 5 objects with 2 plain children added makes 7.
  std::size_t count = node.nested ? node.nested->ObjectCount() : 1;
  for (const TemplateNode& child : node.children) count += CountObjects(child);
  return count;
}

// One instance for each type, made on first use and kept as long as the parser. It serves type
// tests and trial reads of overrides, so it may hold values from earlier reads and must not be
// used for value checks.
Object& TemplateParser::Prototype(const TypeInfo& type) {
  auto& slot = prototypes_[&type];
  if (!slot) slot = type.Create();
  return *slot;
}

// Goes on after a failed field so that all bad fields of a component are reported in one load.
bool TemplateParser::ReadFields(const std::vector<TemplateNode::FieldValue>& fields, Object& into,
                                const std::string& where) {
  CheckingReader reader(*this);
  bool ok = true;
  for (const auto& [field, value] : fields) {
    try {
      field->Read(value, into, reader);
    } catch (const DataError& e) {
      Report(where, fmt::format("field '{}{}': {}", field->Name(), e.Where(), e.what()), e.FromFailedFile());
      ok = false;
    }
  }
  return ok;
}

void TemplateParser::ReportValueProblems(const TypeInfo& type, const Object& object, const std::string& where) {
  FieldProblems problems;
  type.CheckValues(object, problems);
  for (const auto& problem : problems.List())
    Report(where, fmt::format("field '{}': {}", problem.field, problem.detail));
}

void TemplateParser::CheckValues() {
  // Depth first, each object before its children, without recursion: checking a value may load another file.
  std::vector<TemplateNode*> stack;
  // Pushed in reverse because the stack gives back the last one first. This way problems are
  // reported in the order of the file.
  for (auto it = out_.roots_.rbegin(); it != out_.roots_.rend(); ++it) stack.push_back(&*it);
  while (!stack.empty()) {
    TemplateNode& node = *stack.back();
    stack.pop_back();
    CheckNode(node);
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) stack.push_back(&*it);
  }
}

void TemplateParser::CheckNode(TemplateNode& node) {
  // Each component's values in a fresh instance, so its value checks see these values and the defaults only; the
  // instance then keeps them for the copies.
  for (auto& component : node.components) {
    std::unique_ptr<Object> made = component.type->Create();
    // After a failed read some fields would still hold defaults, and value checks on them could
    // report false problems. Such a component gets neither the checks nor decoded values.
    if (ReadFields(component.fields, *made, component.where)) {
      ReportValueProblems(*component.type, *made, component.where);
      component.values.Prepare(std::move(made), component.fields);
    }
  }
  bool overridesRead = true;
  for (const auto& override : node.overrides) {
    // The override may name an abstract base: read the values into the component the copy will really have.
    std::vector<const TypeInfo*> types;
    // The result is used without a null test because ParseOverride kept only overrides whose
    // object exists.
    CollectComponentTypes(*FindTemplateNode(node.nested->Root(), override.objectPath), types);
    const TypeInfo* target = override.type;
    for (const TypeInfo* type : types) {
      if (type->DerivesFrom(*override.type)) {
        target = type;
        break;
      }
    }
    // ReadFields stands first so that it runs even after an earlier override failed; the other way
    // round, && would skip it and hide its problems.
    overridesRead = ReadFields(override.fields, Prototype(*target), override.where) && overridesRead;
  }
  // The composed values make sense only when every override could be read.
  if (overridesRead && !node.overrides.empty()) CheckOverrides(node);
}

void TemplateParser::CheckOverrides(const TemplateNode& node) {
  // The nested template checked its own values; what these overrides make of them is checked here, as a whole:
  // new indices may fall past the vertices the template gives.
  std::vector<const std::vector<std::string>*> done;
  for (const auto& override : node.overrides) {
    // Overrides of the same object are composed together on its first turn. Doing it again for
    // each would report the same problem several times.
    if (std::any_of(done.begin(), done.end(), [&](auto* path) { return *path == override.objectPath; })) continue;
    done.push_back(&override.objectPath);
    std::vector<Composed> composed;
    Compose(node, override.objectPath, 0, &node, composed);
    for (const Composed& component : composed) {
      // A component that no override of this node touches has nothing new to check.
      if (component.here.empty()) continue;
      std::unique_ptr<Object> made = component.type->Create();
      // A plain reader rather than CheckingReader, since ids in the nested template's values are
      // unknown in this file.
      ComposingReader reader(database_);
      try {
        for (const auto* layer : component.layers) {
          for (const auto& [field, value] : *layer) field->Read(value, *made, reader);
        }
      } catch (const DataError&) {
        continue;  // told where that value was read
      }
      FieldProblems problems;
      component.type->CheckValues(*made, problems);
      for (const auto& problem : problems.List()) {
        // Blame the last override that set the field, else the last one on this component.
        const TemplateNode::Override* blame = component.here.back();
        for (auto it = component.here.rbegin(); it != component.here.rend(); ++it) {
          const auto& fields = (*it)->fields;
          if (std::any_of(fields.begin(), fields.end(),
                          [&](const auto& f) { return f.field->Name() == problem.field; })) {
            blame = *it;
            break;
          }
        }
        Report(blame->where, fmt::format("field '{}': {}", problem.field, problem.detail));
      }
    }
  }
}

namespace {

// Inner levels are handled before this node's overrides are applied, so outer values land in later
// layers and win.
void Compose(const TemplateNode& node, const std::vector<std::string>& path, std::size_t from,
             const TemplateNode* owner, std::vector<TemplateParser::Composed>& out) {
  if (from == path.size()) {
    // A copy's root and the nested template's root are the same object, so `from` does not
    // advance.
    if (node.nested) Compose(node.nested->Root(), path, from, nullptr, out);
    for (const auto& component : node.components) out.push_back({component.type, {&component.fields}, {}});
  } else if (node.nested && FindTemplateNode(node.nested->Root(), {path[from]})) {
    Compose(node.nested->Root(), path, from, nullptr, out);
  } else {
    auto child = std::find_if(node.children.begin(), node.children.end(),
                              [&](const TemplateNode& c) { return c.name == path[from]; });
    if (child == node.children.end()) return;
    Compose(*child, path, from + 1, nullptr, out);
  }
  if (!node.nested) return;
  for (const auto& override : node.overrides) {
    // An override's path starts at this node, so it is compared with the rest of the path only.
    // For the path "arm/hand" with `from` at 1, an override on "arm" matches when its own path is
    // "hand".
    if (override.objectPath.size() != path.size() - from ||
        !std::equal(override.objectPath.begin(), override.objectPath.end(), path.begin() + from)) {
      continue;
    }
    for (auto& component : out) {
      if (!component.type->DerivesFrom(*override.type)) continue;
      component.layers.push_back(&override.fields);
      // Recursive calls pass a null owner, so overrides of inner templates add a layer but are
      // never noted as this file's.
      if (&node == owner) component.here.push_back(&override);
      break;
    }
  }
}

}  // namespace

}  // namespace engine
