/*
 * Keeps the lists of mesh renderers and blob shadows to draw; each item stores its own slot in
 * sceneIndex_, so removal needs no search and repeated calls do nothing.
 */
#include "engine/render/RenderScene.h"

#include "engine/render/BlobShadow.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

template <class T>
void RenderScene::AddTo(std::vector<T*>& list, T& item) {
  if (item.sceneIndex_ >= 0) return;
  item.sceneIndex_ = static_cast<int>(list.size());
  list.push_back(&item);
}

template <class T>
void RenderScene::RemoveFrom(std::vector<T*>& list, T& item) {
  if (item.sceneIndex_ < 0) return;
  // The last item fills the gap: removing B from A, B, C leaves A, C, with C now in slot 1. The
  // item may itself be the last, so its index is reset only at the end.
  T* last = list.back();
  list[static_cast<std::size_t>(item.sceneIndex_)] = last;
  last->sceneIndex_ = item.sceneIndex_;
  list.pop_back();
  item.sceneIndex_ = -1;
}

RenderScene::RenderScene(Engine&) {}

void RenderScene::Add(MeshRenderer& renderer) { AddTo(renderers_, renderer); }
void RenderScene::Remove(MeshRenderer& renderer) { RemoveFrom(renderers_, renderer); }
void RenderScene::Add(BlobShadow& shadow) { AddTo(shadows_, shadow); }
void RenderScene::Remove(BlobShadow& shadow) { RemoveFrom(shadows_, shadow); }

}  // namespace engine
