#pragma once

#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class BlobShadow;
class MeshRenderer;

// What the renderer draws in one engine: the active and enabled mesh renderers and blob shadows, in no fixed
// order. Made on first use; components add and remove themselves as they are switched on and off.
class RenderScene final : public EngineSystem {
 public:
  explicit RenderScene(Engine& engine);

  const std::vector<MeshRenderer*>& Renderers() const { return renderers_; }
  const std::vector<BlobShadow*>& Shadows() const { return shadows_; }

 private:
  friend class MeshRenderer;
  friend class BlobShadow;
  void Add(MeshRenderer& renderer);
  void Remove(MeshRenderer& renderer);
  void Add(BlobShadow& shadow);
  void Remove(BlobShadow& shadow);
  template <class T>
  static void AddTo(std::vector<T*>& list, T& item);
  template <class T>
  static void RemoveFrom(std::vector<T*>& list, T& item);

  std::vector<MeshRenderer*> renderers_;
  std::vector<BlobShadow*> shadows_;
};

}  // namespace engine
