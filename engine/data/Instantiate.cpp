#include "engine/data/Instantiate.h"

#include <fmt/format.h>

#include <deque>
#include <optional>
#include <vector>

#include "engine/data/AssetDatabase.h"
#include "engine/data/TemplateParser.h"
#include "engine/data/TypeInfo.h"

namespace engine {

using nlohmann::json;

namespace {

struct Built {
  const TemplateNode* node;
  SceneObject* object;
  std::size_t firstComponent;  // index of the node's own first component on the object
};

// The work lists of one copy being built: its objects by id index, and what it made. Kept between copies, one set
// per nesting level, so that building a copy allocates only the copy.
struct CopyLists {
  std::vector<SceneObject*> objects;
  std::vector<Built> built;
};

class ListsLease {
 public:
  explicit ListsLease(std::size_t ids) {
    auto& pool = Pool();
    if (depth_ == pool.size()) pool.emplace_back();
    lists_ = &pool[depth_++];
    lists_->objects.assign(ids, nullptr);
    lists_->built.clear();
  }
  ~ListsLease() { --depth_; }
  ListsLease(const ListsLease&) = delete;
  ListsLease& operator=(const ListsLease&) = delete;
  CopyLists* operator->() const { return lists_; }

 private:
  // A deque: levels stay in place while deeper ones are added.
  static std::deque<CopyLists>& Pool() {
    static std::deque<CopyLists> pool;
    return pool;
  }
  static inline std::size_t depth_ = 0;
  CopyLists* lists_;
};

// The world pose a copy's root is placed at.
struct Placement {
  glm::vec3 position;
  glm::quat rotation;
};

// Builds one copy of a template's tree, then reads the field values that depend on the copy into it, resolving
// references against the objects of this copy; the other values each component takes from its template's decoded
// ones as it is made. The objects it makes at its top level go to `tops` (when given), to be taken down after a
// failure; its root goes to `place` (when given) before anything is built under it.
class CopyBuilder final : public DataReader {
 public:
  CopyBuilder(const Template& templ, Engine& engine, std::vector<SceneObject*>* tops, const Placement* place)
      : templ_(templ), engine_(engine), tops_(tops), place_(place), lists_(templ.IdCount()) {}

  // `as`: the nested node whose copy's root this object is; its own name, pose, layer and active state (composed
  // over the nested root's) win.
  SceneObject& Build(const TemplateNode& node, Transform* parent, const TemplateNode* as = nullptr) {
    const TemplateNode& own = as ? *as : node;
    SceneObject* object = nullptr;
    if (node.nested) {
      // At the top level the nested copy's root is one of ours: it records and places it itself, as soon as it is
      // made.
      CopyBuilder inner(*node.nested, engine_, depth_ == 0 ? tops_ : nullptr, depth_ == 0 ? place_ : nullptr);
      object = &inner.Build(node.nested->Root(), parent, &own);
      inner.ApplyValues();
    } else {
      object = &engine_.CreateObject(own.name, parent);
      if (depth_ == 0 && tops_) tops_->push_back(object);
      Transform& transform = object->GetTransform();
      if (depth_ == 0 && place_) {
        // Placed before its subtree exists, so nothing below it is marked as moved.
        const glm::vec3 position = parent ? parent->InverseTransformPoint(place_->position) : place_->position;
        const glm::quat rotation = parent ? glm::inverse(parent->Rotation()) * place_->rotation : place_->rotation;
        transform.SetLocalPose(position, rotation, own.scale);
      } else {
        transform.SetLocalPose(own.position, own.rotation, own.scale);
      }
      object->SetLayer(own.layer);
    }
    ++depth_;
    struct Depth {
      int& depth;
      ~Depth() { --depth; }
    } restore{depth_};
    const std::size_t first = object->Components().size();
    object->ReserveComponents(first + node.components.size());
    for (const auto& component : node.components) {
      std::unique_ptr<Object> made = component.type->Create();
      component.values.CopyInto(*made);
      object->AddComponent(std::unique_ptr<Component>(static_cast<Component*>(made.release())));
    }
    if (node.idIndex >= 0) lists_->objects[node.idIndex] = object;
    lists_->built.push_back({&node, object, first});
    Transform& transform = object->GetTransform();
    if (!node.children.empty()) transform.ReserveChildren(transform.ChildCount() + node.children.size());
    for (const TemplateNode& child : node.children) Build(child, &transform);
    object->SetActive(own.active);
    return *object;
  }

  void ApplyValues() {
    for (const auto& [node, object, first] : lists_->built) {
      for (std::size_t k = 0; k < node->components.size(); ++k) {
        const auto& data = node->components[k];
        Component& component = *object->Components()[first + k];
        if (data.values.Prepared()) {
          for (const TemplateNode::FieldValue* value : data.values.ReadForEachCopy()) {
            Apply(*value, component, data.where);
          }
        } else {
          for (const TemplateNode::FieldValue& value : data.fields) Apply(value, component, data.where);
        }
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
        for (const TemplateNode::FieldValue& value : override.fields) Apply(value, *target, override.where);
      }
    }
  }

  Object* ResolveSceneRef(const json& value, const ValueCodec& codec) override {
    const SceneRefText text = ReadSceneRefText(value);
    const int index = templ_.FindId(*text.id);
    SceneObject* object = index >= 0 ? lists_->objects[index] : nullptr;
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
  void Apply(const TemplateNode::FieldValue& value, Component& component, const std::string& where) {
    try {
      value.field->Read(value.value, component, *this);
    } catch (const DataError& e) {
      throw InvalidOperationError(fmt::format("Instantiate(): {}: {}: field '{}{}': {}", templ_.AssetPath(), where,
                                              value.field->Name(), e.Where(), e.what()));
    }
  }

  const Template& templ_;
  Engine& engine_;
  std::vector<SceneObject*>* tops_;
  const Placement* place_;
  int depth_ = 0;
  ListsLease lists_;
};

SceneObject& Copy(const Template& templ, Transform* parent, const glm::vec3* position, const glm::quat* rotation) {
  if (templ.Roots().size() != 1) {
    throw InvalidOperationError(fmt::format("Instantiate(): {} is a scene with {} root objects; use InstantiateScene",
                                            templ.AssetPath(), templ.Roots().size()));
  }
  Engine& engine = Engine::Current();
  Engine::BuildScope scope(engine);
  std::vector<SceneObject*> tops;
  std::optional<Placement> place;
  if (position) place = Placement{*position, *rotation};
  CopyBuilder builder(templ, engine, &tops, place ? &*place : nullptr);
  try {
    SceneObject& root = builder.Build(templ.Root(), parent);
    builder.ApplyValues();
    return root;
  } catch (...) {
    // Leave nothing half-made behind.
    for (SceneObject* top : tops) engine.DestroyImmediate(*top);
    throw;
  }
}

const Template& Target(const Ref<Template>& templ) {
  const Template* target = templ.Get();
  if (!target) throw NullReferenceError("Instantiate(): the template to copy is none");
  return *target;
}

}  // namespace

SceneObject& Instantiate(const Template& templ, Transform* parent) { return Copy(templ, parent, nullptr, nullptr); }

SceneObject& Instantiate(const Ref<Template>& templ, Transform* parent) {
  return Copy(Target(templ), parent, nullptr, nullptr);
}

SceneObject& Instantiate(const Template& templ, const glm::vec3& position, const glm::quat& rotation,
                         Transform* parent) {
  return Copy(templ, parent, &position, &rotation);
}

SceneObject& Instantiate(const Ref<Template>& templ, const glm::vec3& position, const glm::quat& rotation,
                         Transform* parent) {
  return Copy(Target(templ), parent, &position, &rotation);
}

void InstantiateScene(const Template& scene, Engine& engine) {
  Engine::BuildScope scope(engine);
  std::vector<SceneObject*> tops;
  CopyBuilder builder(scene, engine, &tops, nullptr);
  try {
    for (const TemplateNode& root : scene.Roots()) builder.Build(root, nullptr);
    builder.ApplyValues();
  } catch (...) {
    for (SceneObject* top : tops) engine.DestroyImmediate(*top);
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
