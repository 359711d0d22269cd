#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/data/TemplateNode.h"

namespace engine {

class AssetDatabase;

// A loaded template: a tree of scene objects with their components and field values, copied into the scene by
// Instantiate. A scene file loads as a template with several roots. Owned by the AssetDatabase that loaded it.
class Template : public Object {
 public:
  Template() = default;

  const std::string& Name() const override { return name_; }
  void SetName(std::string name) override { name_ = std::move(name); }
  const std::string& AssetPath() const { return assetPath_; }
  bool IsScene() const { return isScene_; }
  const std::vector<TemplateNode>& Roots() const { return roots_; }
  // The root of a template file (the first root of a scene).
  const TemplateNode& Root() const { return roots_.front(); }
  // Index of an object id in this file, or -1.
  int FindId(std::string_view id) const;
  std::size_t IdCount() const { return ids_.size(); }
  // Objects in the tree, nested copies counted in full.
  std::size_t ObjectCount() const { return objectCount_; }
  // Levels of objects in a copy, nested copies included: 1 for a lone root.
  std::size_t ObjectDepth() const { return objectDepth_; }
  // Templates inside each other, this one counted: 1 without nested templates.
  std::size_t NestingDepth() const { return nestingDepth_; }
  // A template nested at the deepest level, or nullptr; follows the chain that makes NestingDepth().
  const Template* DeepestNested() const { return deepestNested_; }
  AssetDatabase* Database() const { return database_; }

 private:
  friend class TemplateParser;

  std::string name_;
  std::string assetPath_;
  bool isScene_ = false;
  std::vector<TemplateNode> roots_;
  std::unordered_map<std::string, int> ids_;
  std::size_t objectCount_ = 0;
  std::size_t objectDepth_ = 1;
  std::size_t nestingDepth_ = 1;
  const Template* deepestNested_ = nullptr;
  AssetDatabase* database_ = nullptr;
};

}  // namespace engine
