/*
 * Keeps a list of canvases sorted as it changes, so readers walk it without sorting. Add stamps a
 * canvas with a rising number before inserting it; Resort takes it out and reinserts it under its
 * old number.
 */
#include "engine/ui/CanvasList.h"

#include <algorithm>

#include "engine/ui/Canvas.h"

namespace engine {

CanvasList::CanvasList(Engine& engine) : engine_(engine) {
  canvases_.reserve(8);
  inputHook_ = engine_.AddPhaseHook(Engine::Phase::Input, [this] { RefreshAll(); });
}

CanvasList::~CanvasList() { engine_.RemovePhaseHook(Engine::Phase::Input, inputHook_); }

void CanvasList::RefreshAll() {
  // Index walk: a refresh moves elements, never the list.
  for (std::size_t i = 0; i < canvases_.size(); ++i) canvases_[i]->Refresh();
}

void CanvasList::Add(Canvas& canvas) {
  canvas.enableSeq_ = ++nextSeq_;
  Insert(canvas);
  canvas.listed_ = true;
}

void CanvasList::Remove(Canvas& canvas) {
  std::erase(canvases_, &canvas);
  canvas.listed_ = false;
}

void CanvasList::Resort(Canvas& canvas) {
  // The old entry goes first, or the list would hold the canvas twice.
  std::erase(canvases_, &canvas);
  Insert(canvas);
}

void CanvasList::Insert(Canvas& canvas) {
  const auto below = [&](const Canvas* other) {
    return other->drawOrder_ < canvas.drawOrder_ ||
           (other->drawOrder_ == canvas.drawOrder_ && other->enableSeq_ < canvas.enableSeq_);
  };
  // Needs the list already sorted: orders 0, 1, 3 plus a newly added 1 give 0, 1, 1, 3.
  const auto place = std::find_if_not(canvases_.begin(), canvases_.end(), below);
  canvases_.insert(place, &canvas);
}

}  // namespace engine
