#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/data/Template.h"

namespace engine {

class AssetDatabase;

// The parts of {"ref": "id", "component": "Type"}; DataError when the value has another shape.
struct SceneRefText {
  const std::string* id = nullptr;
  const std::string* component = nullptr;  // nullptr when not given
};
SceneRefText ReadSceneRefText(const nlohmann::json& value);

// Components of a template node, its nested template's included, in the order a copy gets them.
void CollectComponentTypes(const TemplateNode& node, std::vector<const TypeInfo*>& out);
// The node at a path of child names below `root`, looking into nested templates; nullptr when absent.
const TemplateNode* FindTemplateNode(const TemplateNode& root, const std::vector<std::string>& path);

// Turns the JSON of a template or scene file into a checked Template. Used by AssetDatabase while it loads.
class TemplateParser {
 public:
  TemplateParser(AssetDatabase& database, const std::string& path, Template& out, std::vector<std::string>& problems);
  ~TemplateParser();

  // treeBuilt runs once the object tree stands, before field values (and the assets they name) are checked.
  void Parse(const nlohmann::json& document, bool scene, const std::function<void()>& treeBuilt);

 private:
  class CheckingReader;

  void Report(const std::string& where, const std::string& detail);
  void CollectIds(const nlohmann::json& node, const std::string& where);
  void ParseNode(const nlohmann::json& value, TemplateNode& node, const std::string& where, bool isRoot);
  void ParseComponent(const nlohmann::json& value, TemplateNode& node, const std::string& where);
  void ParseOverride(const nlohmann::json& value, TemplateNode& node, const std::string& where);
  void ParseFields(const nlohmann::json& value, const TypeInfo& type, std::vector<TemplateNode::FieldValue>& out,
                   const std::string& where, const char* reserved);
  void IndexNodes(const TemplateNode& node);
  void CheckValues(const TemplateNode& node);
  void CheckFields(const TypeInfo& type, const std::vector<TemplateNode::FieldValue>& fields, const std::string& where);
  Object& Prototype(const TypeInfo& type);
  std::size_t CountObjects(const TemplateNode& node) const;

  AssetDatabase& database_;
  const std::string& path_;
  Template& out_;
  std::vector<std::string>& problems_;
  std::unordered_map<std::string, std::string> idWhere_;  // id -> where it was given
  std::vector<const TemplateNode*> nodesById_;
  std::unordered_map<const TypeInfo*, std::unique_ptr<Object>> prototypes_;
};

}  // namespace engine
