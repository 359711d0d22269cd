#pragma once

#include <string>

#include "engine/core/Object.h"

namespace engine {

class TypeInfo;

// Base of typed designer data loaded from assets/ (settings, item lists, observable variables). Loaded once, owned
// by the AssetDatabase, named after its file.
class DataAsset : public Object {
 public:
  using DataAssetTag = void;
  DataAsset() = default;

  static const TypeInfo& StaticType();
  const std::string& Name() const override { return name_; }
  void SetName(std::string name) override { name_ = std::move(name); }
  // Path relative to the assets folder; empty for an asset made in code.
  const std::string& AssetPath() const { return assetPath_; }
  void SetAssetPath(std::string path) { assetPath_ = std::move(path); }

 private:
  std::string name_;
  std::string assetPath_;
};

}  // namespace engine
