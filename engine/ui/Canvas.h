#pragma once

#include <cstdint>
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

class FieldProblems;
class RectTransform;
class TypeInfo;

// A screen-space overlay canvas: the root of a tree of UI elements drawn over the 3D view, on an object with a
// RectTransform. It covers the whole Screen and scales its elements from canvas units to screen pixels so that a
// layout made for the reference resolution fits any screen:
//
//   ScaleFactor() = 2 ^ ((1 - match) * log2(width / referenceWidth) + match * log2(height / referenceHeight))
//
// with `match` from 0 to 1: 0 keeps the reference width across the screen (portrait phones of any
// height), 1 the reference height, values between blend the two on a log scale so that halving one side and
// doubling the other cancel out. Its rectangle is then the screen size divided by the scale factor, with the
// origin at the screen's bottom-left: the canvas's local units are canvas units, its world units screen pixels.
//
// The canvas takes in the Screen's size when switched on, before each pointer event the EventSystem dispatches,
// at the Input phase of every frame, and on Refresh(); its rectangle's children follow. A canvas inside another
// canvas's tree is part of that one: it neither scales nor sorts on its own.
//
// Designer data: {"type": "Canvas", "referenceResolution": [1080, 1920], "match": 0,
// "drawOrder": 0}.
class Canvas : public Component {
 public:
  static const TypeInfo& StaticType();
  Canvas();
  ~Canvas() override;

  // Canvas units of the layout's design, both > 0 and finite (default 1080 x 1920, a phone held upright).
  glm::vec2 ReferenceResolution() const { return referenceResolution_; }
  void SetReferenceResolution(const glm::vec2& resolution);
  // 0 (match the width) to 1 (match the height); default 0.
  float Match() const { return match_; }
  void SetMatch(float match);
  // Canvases draw and take pointers in this order, the higher on top; equal orders by when they were switched on,
  // the later on top (default 0).
  int DrawOrder() const { return drawOrder_; }
  void SetDrawOrder(int order);

  // Screen pixels per canvas unit for the Screen's present size (the renderer scales by it).
  float ScaleFactor() const;
  // The canvas's own rectangle; nullptr when its object has none.
  RectTransform* GetRectTransform() const;
  // The canvas is the root of its tree (no canvas above it).
  bool IsRootCanvas() const { return root_; }

  // Takes in the Screen's present size and the settings: places and sizes the canvas and its elements. Does
  // nothing when none of them changed since the last time, so it is cheap to call often.
  void Refresh();

 private:
  friend class CanvasList;
  friend void CheckCanvasValues(const Canvas& canvas, FieldProblems& problems);

  // Checks the settings and joins the engine's canvases; InvalidOperationError without a RectTransform.
  void OnEnable() override;
  void OnDisable() override;

  glm::vec2 referenceResolution_{1080.0f, 1920.0f};
  float match_ = 0.0f;
  int drawOrder_ = 0;

  bool root_ = false;
  bool listed_ = false;          // in the engine's CanvasList
  std::uint64_t enableSeq_ = 0;  // when it was last switched on, for equal draw orders
  // What the last Refresh() took in; a width of 0 means never.
  int appliedWidth_ = 0, appliedHeight_ = 0;
  float appliedScale_ = 0.0f;
};

}  // namespace engine
