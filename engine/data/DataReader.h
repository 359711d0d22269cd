#pragma once

#include <nlohmann/json.hpp>

namespace engine {

class Object;
struct ValueCodec;

// What a value needs from whoever reads it: references resolved against the tree being built and the asset
// folder. Failures throw DataError.
class DataReader {
 public:
  virtual ~DataReader() = default;
  // {"ref": "id"} with an optional "component": "TypeName"; the result is checked against codec.accepts.
  virtual Object* ResolveSceneRef(const nlohmann::json& value, const ValueCodec& codec) = 0;
  // {"asset": "path/in/assets.json"}
  virtual Object* ResolveAssetRef(const nlohmann::json& value, const ValueCodec& codec) = 0;
};

}  // namespace engine
