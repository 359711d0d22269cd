#pragma once

#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/ui/PointerClickHandler.h"
#include "engine/ui/Widget.h"

namespace engine {

class FieldProblems;
class TypeInfo;

// One line of editable text. A click on it, while interactable, gives it the EventSystem's focus; typed text then
// goes to its end (EventSystem::TextInput, DeleteBackward) until the edit ends: a press anywhere else, Submit, or
// another field taking the focus (each raises onEditEnded), or the field being switched off or destroyed (quietly).
// The text is UTF-8; it keeps only valid, printable characters (no line breaks: one line), at most
// characterLimit of them.
//
// Designer data: {"type": "InputField", "text": "", "characterLimit": 0, "interactable": true}.
class InputField : public Widget, public PointerClickHandler {
 public:
  static const TypeInfo& StaticType();

  // Raised with the new text by every change through typing or SetText; not stored.
  Event<const std::string&> onValueChanged;
  // Raised with the text when an edit ends; not stored.
  Event<const std::string&> onEditEnded;

  const std::string& GetText() const { return text_; }
  // Keeps what the field can hold (see above); raises onValueChanged when the text changes.
  void SetText(std::string_view text);
  // The same without raising onValueChanged.
  void SetTextQuietly(std::string_view text);
  // Characters (code points) the text may hold, >= 0, 0 for any number (default 0); InvalidOperationError below
  // 0. A shorter limit cuts the text, quietly.
  int CharacterLimit() const { return characterLimit_; }
  void SetCharacterLimit(int limit);

  // The field has the EventSystem's focus.
  bool IsFocused() const;

  void OnPointerClick(const PointerEventData& eventData) override;

 private:
  friend class EventSystem;
  friend void CheckInputFieldValues(const InputField& field, FieldProblems& problems);

  void OnEnable() override;
  // Typing, from the EventSystem while focused.
  void Append(std::string_view text);
  void DeleteLastCharacter();

  std::string text_;
  int characterLimit_ = 0;
};

}  // namespace engine
