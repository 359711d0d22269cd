#pragma once

#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

struct EnumInfo;
class FieldProblems;
class TypeInfo;

// A line or block of text inside its rectangle, kept as data: the renderer measures and draws it. Not a raycast
// target by default, so a label over an input surface or a button does not take its presses.
//
// Designer data: {"type": "Text", "text": "Tap to start", "fontSize": 36, "color": "#ffffffff",
// "alignment": "Center", "raycastTarget": false}.
class Text : public Graphic {
 public:
  enum class Alignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

  static const TypeInfo& StaticType();
  Text() : Graphic(false) {}

  // UTF-8.
  const std::string& GetText() const { return text_; }
  void SetText(std::string text);
  // Height of a line in canvas units, > 0 and finite (default 36); else InvalidOperationError.
  float FontSize() const { return fontSize_; }
  void SetFontSize(float size);
  // Where the text sits in the rectangle (default Center).
  Alignment GetAlignment() const { return alignment_; }
  void SetAlignment(Alignment alignment) { alignment_ = alignment; }

 private:
  friend void CheckTextValues(const Text& text, FieldProblems& problems);

  void OnEnable() override;

  std::string text_;
  float fontSize_ = 36.0f;
  Alignment alignment_ = Alignment::Center;
};

const EnumInfo& ReflectEnum(Text::Alignment*);

}  // namespace engine
