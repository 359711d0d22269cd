#pragma once

#include <glm/glm.hpp>
#include <string>

#include "engine/core/Engine.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine::uitest {

// A root canvas whose reference resolution is the screen's, so canvas units are pixels.
inline Canvas& MakeCanvas(Engine& engine, int width, int height, const std::string& name = "canvas") {
  engine.GetSystem<Screen>().SetSize(width, height);
  SceneObject& object = engine.CreateObject(name);
  object.AddComponent<RectTransform>();
  Canvas& canvas = object.AddComponent<Canvas>();
  canvas.SetReferenceResolution({static_cast<float>(width), static_cast<float>(height)});
  return canvas;
}

struct Placement {
  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 sizeOffset{100.0f};
  glm::vec2 anchorOffset{0.0f};
};

// A UI element under `parent`, with an Image (a raycast target) unless asked otherwise.
inline SceneObject& MakeElement(Engine& engine, Component& parent, const std::string& name, const Placement& place,
                                bool image = true) {
  SceneObject& object = engine.CreateObject(name, &parent.GetTransform());
  RectTransform& rect = object.AddComponent<RectTransform>();
  rect.SetAnchors(place.anchorMin, place.anchorMax);
  rect.SetPivot(place.pivot);
  rect.SetSizeOffset(place.sizeOffset);
  rect.SetAnchorOffset(place.anchorOffset);
  if (image) object.AddComponent<Image>();
  return object;
}

// A box of the given size whose bottom-left corner sits at `corner` in its parent's rectangle (from the bottom-left).
inline Placement Box(glm::vec2 corner, glm::vec2 size) {
  return Placement{glm::vec2(0.0f), glm::vec2(0.0f), glm::vec2(0.0f), size, corner};
}

}  // namespace engine::uitest
