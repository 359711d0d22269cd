#include "engine/data/TemplateParser.h"

#include <fmt/format.h>

#include <filesystem>

#include "engine/data/AssetDatabase.h"
#include "engine/data/ValueCodec.h"

namespace engine {

using nlohmann::json;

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
  if (!shapeOk || !text.id) {
    ThrowExpected("a reference {\"ref\": \"id\"} (with \"component\": \"Type\" for a component) or null", value);
  }
  return text;
}

void CollectComponentTypes(const TemplateNode& node, std::vector<const TypeInfo*>& out) {
  if (node.nested) CollectComponentTypes(node.nested->Root(), out);
  for (const auto& component : node.components) out.push_back(component.type);
}

namespace {

// Children of a node as a copy has them: the nested template's first, then the node's own.
template <class Visit>
bool ForEachChild(const TemplateNode& node, Visit&& visit) {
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

  Object* ResolveSceneRef(const json& value, const ValueCodec& codec) override {
    const SceneRefText text = ReadSceneRefText(value);
    const int index = parser_.out_.FindId(*text.id);
    if (index < 0) throw DataError(fmt::format("no object with id '{}' in this file", *text.id));
    if (codec.targetIsSceneObject) {
      if (text.component) throw DataError("\"component\" is only for references to components");
      return nullptr;
    }
    if (!parser_.nodesById_[index]) throw DataError(fmt::format("object '{}' could not be read", *text.id));
    std::vector<const TypeInfo*> types;
    CollectComponentTypes(*parser_.nodesById_[index], types);
    if (text.component) {
      const TypeInfo* wanted = parser_.database_.Registry().Find(*text.component);
      if (!wanted || wanted->GetCategory() != TypeInfo::Category::Component) {
        throw DataError(fmt::format("unknown component type '{}'", *text.component));
      }
      if (wanted->CanCreate() && !codec.accepts(&parser_.Prototype(*wanted))) {
        throw DataError(fmt::format("a {} is not a {}", wanted->Name(), codec.targetName));
      }
      // The object's own components decide: `wanted` may be an abstract base.
      bool present = false;
      for (const TypeInfo* type : types) {
        if (!type->DerivesFrom(*wanted)) continue;
        present = true;
        if (codec.accepts(&parser_.Prototype(*type))) return nullptr;
      }
      if (present) throw DataError(fmt::format("a {} is not a {}", wanted->Name(), codec.targetName));
      throw DataError(fmt::format("object '{}' has no {} component", *text.id, wanted->Name()));
    }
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

TemplateParser::TemplateParser(AssetDatabase& database, const std::string& path, Template& out,
                               std::vector<std::string>& problems)
    : database_(database), path_(path), out_(out), problems_(problems) {}

TemplateParser::~TemplateParser() = default;

void TemplateParser::Report(const std::string& where, const std::string& detail) {
  problems_.push_back(where.empty() ? fmt::format("AssetDatabase::Load(): {}: {}", path_, detail)
                                    : fmt::format("AssetDatabase::Load(): {}: {}: {}", path_, where, detail));
}

void TemplateParser::Parse(const json& document, bool scene, const std::function<void()>& treeBuilt) {
  out_.assetPath_ = path_;
  out_.isScene_ = scene;
  out_.database_ = &database_;
  out_.SetName(std::filesystem::path(path_).stem().string());

  const char* body = scene ? "objects" : "root";
  for (auto it = document.begin(); it != document.end(); ++it) {
    if (it.key() != "type" && it.key() != body) Report("", fmt::format("unknown member '{}'", it.key()));
  }
  auto bodyIt = document.find(body);
  std::vector<std::pair<const json*, std::string>> roots;
  if (scene) {
    if (bodyIt == document.end() || !bodyIt->is_array()) {
      Report("", "expected \"objects\": a list of objects");
    } else {
      for (std::size_t i = 0; i < bodyIt->size(); ++i) roots.emplace_back(&(*bodyIt)[i], fmt::format("objects[{}]", i));
    }
  } else if (bodyIt == document.end()) {
    Report("", "expected \"root\": the template's object");
  } else {
    roots.emplace_back(&*bodyIt, "root");
  }

  for (const auto& [value, where] : roots) CollectIds(*value, where);
  out_.roots_.resize(roots.size());
  for (std::size_t i = 0; i < roots.size(); ++i) ParseNode(*roots[i].first, out_.roots_[i], roots[i].second, !scene);
  if (!scene && out_.roots_.empty()) out_.roots_.emplace_back();

  nodesById_.assign(out_.ids_.size(), nullptr);
  for (const TemplateNode& root : out_.roots_) IndexNodes(root);
  out_.objectCount_ = 0;
  for (const TemplateNode& root : out_.roots_) out_.objectCount_ += CountObjects(root);
  treeBuilt();

  for (const TemplateNode& root : out_.roots_) CheckValues(root);
}

void TemplateParser::CollectIds(const json& node, const std::string& where) {
  if (!node.is_object()) return;
  if (auto id = node.find("id"); id != node.end() && id->is_string()) {
    const std::string& text = id->get_ref<const std::string&>();
    auto [it, added] = idWhere_.emplace(text, where);
    if (!added) {
      Report(where, fmt::format("duplicate id '{}' (first given at {})", text, it->second));
    } else {
      out_.ids_.emplace(text, static_cast<int>(out_.ids_.size()));
    }
  }
  if (auto children = node.find("children"); children != node.end() && children->is_array()) {
    for (std::size_t i = 0; i < children->size(); ++i) {
      CollectIds((*children)[i], fmt::format("{}.children[{}]", where, i));
    }
  }
}

void TemplateParser::ParseNode(const json& value, TemplateNode& node, const std::string& where, bool isRoot) {
  if (!value.is_object()) {
    Report(where, "expected an object, found " + DescribeJson(value));
    return;
  }
  node.name = isRoot ? out_.Name() : "Object";
  if (auto templ = value.find("template"); templ != value.end()) {
    try {
      node.nested = &database_.LoadNested(*templ);
      const TemplateNode& base = node.nested->Root();
      node.name = base.name;
      node.active = base.active;
      node.layer = base.layer;
      node.position = base.position;
      node.rotation = base.rotation;
      node.scale = base.scale;
    } catch (const DataError& e) {
      Report(where, fmt::format("'template': {}", e.what()));
      return;
    }
  }

  std::string error;
  for (auto it = value.begin(); it != value.end(); ++it) {
    const std::string& key = it.key();
    const json& member = it.value();
    if (key == "template") continue;
    bool ok = true;
    if (key == "name") {
      ok = ReadPlain(member, node.name, error);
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
      } else {
        for (std::size_t i = 0; i < member.size(); ++i) {
          const std::string at = fmt::format("{}.{}[{}]", where, key, i);
          if (key == "components") {
            ParseComponent(member[i], node, at);
          } else if (key == "children") {
            node.children.emplace_back();
            ParseNode(member[i], node.children.back(), at, false);
          } else {
            ParseOverride(member[i], node, at);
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

void TemplateParser::ParseComponent(const json& value, TemplateNode& node, const std::string& where) {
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
  TemplateNode::ComponentData component{type, {}, where};
  ParseFields(value, *type, component.fields, where, "type");
  node.components.push_back(std::move(component));
}

void TemplateParser::ParseOverride(const json& value, TemplateNode& node, const std::string& where) {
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
    while (start <= text.size() && !text.empty()) {
      const std::size_t end = std::min(text.find('/', start), text.size());
      override.objectPath.push_back(text.substr(start, end - start));
      start = end + 1;
    }
  }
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
  ParseFields(value, *override.type, override.fields, where, "object");
  node.overrides.push_back(std::move(override));
}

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

void TemplateParser::IndexNodes(const TemplateNode& node) {
  if (node.idIndex >= 0) nodesById_[node.idIndex] = &node;
  for (const TemplateNode& child : node.children) IndexNodes(child);
}

std::size_t TemplateParser::CountObjects(const TemplateNode& node) const {
  std::size_t count = node.nested ? node.nested->ObjectCount() : 1;
  for (const TemplateNode& child : node.children) count += CountObjects(child);
  return count;
}

Object& TemplateParser::Prototype(const TypeInfo& type) {
  auto& slot = prototypes_[&type];
  if (!slot) slot = type.Create();
  return *slot;
}

void TemplateParser::CheckFields(const TypeInfo& type, const std::vector<TemplateNode::FieldValue>& fields,
                                 const std::string& where) {
  CheckingReader reader(*this);
  Object& prototype = Prototype(type);
  for (const auto& [field, value] : fields) {
    try {
      field->Read(value, prototype, reader);
    } catch (const DataError& e) {
      Report(where, fmt::format("field '{}{}': {}", field->Name(), e.Where(), e.what()));
    }
  }
}

void TemplateParser::CheckValues(const TemplateNode& node) {
  for (const auto& component : node.components) CheckFields(*component.type, component.fields, component.where);
  for (const auto& override : node.overrides) {
    // The override may name an abstract base: check the values on the component the copy will really have.
    std::vector<const TypeInfo*> types;
    CollectComponentTypes(*FindTemplateNode(node.nested->Root(), override.objectPath), types);
    const TypeInfo* target = override.type;
    for (const TypeInfo* type : types) {
      if (type->DerivesFrom(*override.type)) {
        target = type;
        break;
      }
    }
    CheckFields(*target, override.fields, override.where);
  }
  for (const TemplateNode& child : node.children) CheckValues(child);
}

}  // namespace engine
