#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/data/DataPath.h"
#include "engine/data/Template.h"

namespace engine {

class AssetDatabase;
class DataError;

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
// Normal paths of the templates a template or scene document nests (its "template" members), each once, in the
// order they appear. Paths that cannot be normalised are left out: the parser reports them.
std::vector<std::string> NestedTemplatePaths(const AssetDatabase& database, const nlohmann::json& document, bool scene);
// "a.json -> b.json -> c.json"; a long chain shows its two ends and how many names lie between.
std::string ChainText(const std::vector<std::string>& paths);

// Turns the JSON of a template or scene file into a checked Template. Used by AssetDatabase while it loads; every
// template the file nests must already be loaded or have failed (AssetDatabase loads them first). Recursion stays
// within this file's tree, which AssetDatabase::kMaxObjectDepth bounds.
class TemplateParser {
 public:
  // Problems of one file, each a full message. `firstOwn` is the first that is not only a report of another
  // file's failure: what files including this one repeat.
  struct Problems {
    std::vector<std::string> lines;
    std::size_t firstOwn = static_cast<std::size_t>(-1);
    void Add(std::string line, bool fromFailedFile);
    void Add(std::string line, const DataError& error);
    bool Empty() const { return lines.empty(); }
  };

  TemplateParser(AssetDatabase& database, const std::string& path, Template& out, Problems& problems);
  ~TemplateParser();

  // treeBuilt runs once the object tree stands, before field values (and the assets they name) are checked.
  void Parse(const nlohmann::json& document, bool scene, const std::function<void()>& treeBuilt);

 public:
  struct Composed;

 private:
  class CheckingReader;

  void Report(const std::string& where, const std::string& detail, bool fromFailedFile = false);
  void CollectIds(const nlohmann::json& node, std::size_t level);
  void ParseNode(const nlohmann::json& value, TemplateNode& node, std::size_t level, bool isRoot);
  bool ParseNested(const nlohmann::json& value, TemplateNode& node, std::size_t level);
  void ParseChildren(const nlohmann::json& list, TemplateNode& node, std::size_t level);
  void ParseComponent(const nlohmann::json& value, TemplateNode& node);
  void ParseOverride(const nlohmann::json& value, TemplateNode& node);
  void ParseFields(const nlohmann::json& value, const TypeInfo& type, std::vector<TemplateNode::FieldValue>& out,
                   const std::string& where, const char* reserved);
  void IndexNodes(const TemplateNode& node);
  void CheckValues();
  void CheckNode(TemplateNode& node);
  void CheckOverrides(const TemplateNode& node);
  bool ReadFields(const std::vector<TemplateNode::FieldValue>& fields, Object& into, const std::string& where);
  void ReportValueProblems(const TypeInfo& type, const Object& object, const std::string& where);
  Object& Prototype(const TypeInfo& type);
  std::size_t CountObjects(const TemplateNode& node) const;

  AssetDatabase& database_;
  const std::string& path_;
  Template& out_;
  Problems& problems_;
  DataPath at_;  // where the parse is in the file
  bool tooDeepReported_ = false;
  std::unordered_map<std::string, std::string> idWhere_;  // id -> where it was given
  std::vector<const TemplateNode*> nodesById_;
  std::unordered_map<const TypeInfo*, std::unique_ptr<Object>> prototypes_;
};

}  // namespace engine
