#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"

namespace engine {

class Canvas;

// The engine's enabled root canvases in draw order, for the EventSystem and the renderer. Made on first use per
// engine; at the Input phase of each frame it refreshes every canvas (Canvas::Refresh) so that frame code sees
// the layout for the Screen's present size.
class CanvasList final : public EngineSystem {
 public:
  explicit CanvasList(Engine& engine);
  ~CanvasList() override;

  // Bottom first, topmost last: by draw order, then by when each was switched on.
  const std::vector<Canvas*>& InDrawOrder() const { return canvases_; }
  void RefreshAll();

 private:
  friend class Canvas;
  // Takes a canvas switched on now, topmost among its draw order.
  void Add(Canvas& canvas);
  void Remove(Canvas& canvas);
  // Puts a listed canvas back in place after its draw order changed.
  void Resort(Canvas& canvas);
  void Insert(Canvas& canvas);

  Engine& engine_;
  std::vector<Canvas*> canvases_;
  std::uint64_t nextSeq_ = 0;
  SubscriptionToken inputHook_ = 0;
};

}  // namespace engine
