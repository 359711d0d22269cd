#include "engine/data/Instantiate.h"

#include <fmt/format.h>

#include "engine/data/AssetDatabase.h"
#include "engine/data/TemplateParser.h"
#include "engine/data/TypeInfo.h"

namespace engine {

using nlohmann::json;

namespace {

// Builds one copy of a template's tree, then reads the field values into it, resolving references against the
// objects of this copy.
class CopyBuilder final : public DataReader {
 public:
  CopyBuilder(const Template& templ, Engine& engine)
      : templ_(templ), engine_(engine), objects_(templ.IdCount(), nullptr) {}

  SceneObject& Build(const TemplateNode& node, Transform* parent) {
    SceneObject* object = nullptr;
    if (node.nested) {
      CopyBuilder inner(*node.nested, engine_);
      try {
        object = &inner.Build(node.nested->Root(), parent);
        inner.ApplyValues();
      } catch (...) {
        if (depth_ == 0) tops_.insert(tops_.end(), inner.tops_.begin(), inner.tops_.end());
        throw;
      }
      object->SetName(node.name);
    } else {
      object = &engine_.CreateObject(node.name, parent);
    }
    if (depth_ == 0) tops_.push_back(object);
    ++depth_;
    struct Depth {
      int& depth;
      ~Depth() { --depth; }
    } restore{depth_};
    Transform& transform = object->GetTransform();
    transform.SetLocalPositionAndRotation(node.position, node.rotation);
    transform.SetLocalScale(node.scale);
    object->SetLayer(node.layer);
    const std::size_t first = object->Components().size();
    for (const auto& component : node.components) {
      std::unique_ptr<Object> made = component.type->Create();
      object->AddComponent(std::unique_ptr<Component>(static_cast<Component*>(made.release())));
    }
    if (node.idIndex >= 0) objects_[node.idIndex] = object;
    built_.push_back({&node, object, first});
    for (const TemplateNode& child : node.children) Build(child, &transform);
    object->SetActive(node.active);
    return *object;
  }

  void ApplyValues() {
    for (const auto& [node, object, first] : built_) {
      for (std::size_t k = 0; k < node->components.size(); ++k) {
        const auto& data = node->components[k];
        Apply(data.fields, *object->Components()[first + k], data.where);
      }
      for (const auto& override : node->overrides) {
        Transform* at =
            override.objectPath.empty() ? &object->GetTransform() : object->GetTransform().Find(override.objectText);
        Component* target = nullptr;
        if (at) {
          for (const auto& component : at->GetSceneObject().Components()) {
            if (override.type->IsInstance(*component)) {
              target = component.get();
              break;
            }
          }
        }
        if (!target) {
          throw InvalidOperationError(fmt::format("Instantiate(): {}: {}: no {} component at '{}' in the copy",
                                                  templ_.AssetPath(), override.where, override.type->Name(),
                                                  override.objectText));
        }
        Apply(override.fields, *target, override.where);
      }
    }
  }

  Object* ResolveSceneRef(const json& value, const ValueCodec& codec) override {
    const SceneRefText text = ReadSceneRefText(value);
    const int index = templ_.FindId(*text.id);
    SceneObject* object = index >= 0 ? objects_[index] : nullptr;
    if (!object) throw DataError(fmt::format("no object with id '{}' in this copy", *text.id));
    if (codec.targetIsSceneObject) return object;
    const TypeInfo* wanted = nullptr;
    if (text.component) wanted = templ_.Database() ? templ_.Database()->Registry().Find(*text.component) : nullptr;
    for (const auto& component : object->Components()) {
      if ((!text.component || (wanted && wanted->IsInstance(*component))) && codec.accepts(component.get())) {
        return component.get();
      }
    }
    throw DataError(
        fmt::format("object '{}' has no {} component", *text.id, text.component ? *text.component : codec.targetName));
  }

  Object* ResolveAssetRef(const json& value, const ValueCodec& codec) override {
    if (!templ_.Database()) throw DataError("the template has no asset database to resolve assets with");
    return &templ_.Database()->ResolveAsset(value, codec);
  }

 private:
  struct Built {
    const TemplateNode* node;
    SceneObject* object;
    std::size_t firstComponent;  // index of the node's own first component on the object
  };

  void Apply(const std::vector<TemplateNode::FieldValue>& fields, Component& component, const std::string& where) {
    for (const auto& [field, value] : fields) {
      try {
        field->Read(value, component, *this);
      } catch (const DataError& e) {
        throw InvalidOperationError(fmt::format("Instantiate(): {}: {}: field '{}{}': {}", templ_.AssetPath(), where,
                                                field->Name(), e.Where(), e.what()));
      }
    }
  }

  const Template& templ_;
  Engine& engine_;
  int depth_ = 0;
  std::vector<SceneObject*> tops_;  // objects made at the top of Build calls, to take down after a failure

 public:
  const std::vector<SceneObject*>& Tops() const { return tops_; }

 private:
  std::vector<SceneObject*> objects_;  // by id index
  std::vector<Built> built_;
};

}  // namespace

SceneObject& Instantiate(const Template& templ, Transform* parent) {
  if (templ.Roots().size() != 1) {
    throw InvalidOperationError(fmt::format("Instantiate(): {} is a scene with {} root objects; use InstantiateScene",
                                            templ.AssetPath(), templ.Roots().size()));
  }
  Engine& engine = Engine::Current();
  Engine::BuildScope scope(engine);
  CopyBuilder builder(templ, engine);
  try {
    SceneObject& root = builder.Build(templ.Root(), parent);
    builder.ApplyValues();
    return root;
  } catch (...) {
    // Leave nothing half-made behind.
    for (SceneObject* top : builder.Tops()) engine.DestroyImmediate(*top);
    throw;
  }
}

SceneObject& Instantiate(const Ref<Template>& templ, Transform* parent) {
  const Template* target = templ.Get();
  if (!target) throw NullReferenceError("Instantiate(): the template to copy is none");
  return Instantiate(*target, parent);
}

void InstantiateScene(const Template& scene, Engine& engine) {
  Engine::BuildScope scope(engine);
  CopyBuilder builder(scene, engine);
  try {
    for (const TemplateNode& root : scene.Roots()) builder.Build(root, nullptr);
    builder.ApplyValues();
  } catch (...) {
    for (SceneObject* top : builder.Tops()) engine.DestroyImmediate(*top);
    throw;
  }
}

void LoadScene(Engine& engine, const Ref<Template>& scene) {
  const Template* target = scene.Get();
  if (!target) throw NullReferenceError("LoadScene(): the scene to load is none");
  engine.LoadScene(target->Name(), [scene](Engine& e) {
    // The scene may have been unloaded before a load asked for during a frame happens.
    if (const Template* still = scene.Get()) InstantiateScene(*still, e);
  });
}

}  // namespace engine
