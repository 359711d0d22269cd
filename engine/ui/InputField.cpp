/*
 * Holds a line of text that is filtered on its way in. SetText, typing, enabling and a new limit
 * all pass through AppendKept, which decodes one character at a time, drops what is invalid or
 * unprintable and stops at the limit. Replacing builds a fresh string, while typing extends the
 * stored one; both then raise onValueChanged only if something changed.
 */
#include "engine/ui/InputField.h"

#include <fmt/format.h>

#include <cstdint>
#include <string>

#include "engine/core/Errors.h"
#include "engine/data/TypeInfo.h"
#include "engine/ui/EventSystem.h"

namespace engine {

namespace {

// The length of the valid UTF-8 sequence at the start of `text`, 0 when it is not one; `codePoint` gets its value.
std::size_t DecodeOne(std::string_view text, std::uint32_t& codePoint) {
  // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
  // tests.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length;
  std::uint8_t low = 0x80, high = 0xbf;  // the second byte's range, narrower after some leads
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    codePoint = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    codePoint = lead & 0x0fu;
    if (lead == 0xe0) low = 0xa0;   // overlong
    if (lead == 0xed) high = 0x9f;  // surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    codePoint = lead & 0x07u;
    if (lead == 0xf0) low = 0x90;   // overlong
    if (lead == 0xf4) high = 0x8f;  // past U+10FFFF
  } else {
    // A stray continuation byte, 0xc0 or 0xc1 (overlong only), or 0xf5 and above.
    return 0;
  }
  // A character split over two calls is lost: each half is invalid alone.
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t next = byte(i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xbf)) return 0;
    // Each further byte adds six bits: 0xc3 0xa9 gives 3, then 3 * 64 + 41 = 233, U+00E9.
    codePoint = (codePoint << 6) | (next & 0x3fu);
  }
  return length;
}

bool Printable(std::uint32_t codePoint) {
  return codePoint >= 0x20 && codePoint != 0x7f && !(codePoint >= 0x80 && codePoint < 0xa0) && codePoint != 0x2028 &&
         codePoint != 0x2029;  // line and paragraph separators
}

std::size_t CountCodePoints(std::string_view text) {
  std::size_t count = 0;
  // Counts the bytes that start a character, which is exact only for valid UTF-8.
  for (const char c : text) count += (static_cast<std::uint8_t>(c) & 0xc0u) != 0x80u ? 1 : 0;
  return count;
}

// Appends to `out` the valid, printable characters of `text` while `out` holds fewer than `limit` (0: any).
void AppendKept(std::string& out, std::string_view text, int limit) {
  std::size_t count = CountCodePoints(out);
  while (!text.empty() && (limit == 0 || count < static_cast<std::size_t>(limit))) {
    std::uint32_t codePoint = 0;
    const std::size_t length = DecodeOne(text, codePoint);
    if (length == 0) {
      // Skips a single byte, so a valid character right after a broken one is still found.
      text.remove_prefix(1);
      continue;
    }
    if (Printable(codePoint)) {
      out.append(text.substr(0, length));
      ++count;
    }
    text.remove_prefix(length);
  }
}

std::string LimitProblem(int limit) {
  return limit >= 0 ? std::string() : fmt::format("{} is not a character limit >= 0", limit);
}

}  // namespace

void CheckInputFieldValues(const InputField& field, FieldProblems& problems) {
  problems.Check("characterLimit", "InputField::SetCharacterLimit()", LimitProblem(field.characterLimit_));
}

const TypeInfo& InputField::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<InputField>("InputField")
                                   .Base<Widget>()
                                   .Field("text", &InputField::text_)
                                   .Field("characterLimit", &InputField::characterLimit_)
                                   .Check(&CheckInputFieldValues)
                                   .Build();
  return type;
}

void InputField::OnEnable() {
  // Comes first because a negative limit, cast to an unsigned size, would turn huge and cut
  // nothing.
  StaticType().RequireValidValues(*this);
  SetTextQuietly(std::string(text_));  // designer text gets the same rules
}

void InputField::SetText(std::string_view text) {
  const std::string before = text_;
  SetTextQuietly(text);
  // Compares contents, as a replacement can have the same length; Append only adds, so there the
  // size is enough.
  if (text_ != before) onValueChanged.Invoke(text_);
}

void InputField::SetTextQuietly(std::string_view text) {
  std::string kept;
  AppendKept(kept, text, characterLimit_);
  text_ = std::move(kept);
}

void InputField::SetCharacterLimit(int limit) {
  if (std::string problem = LimitProblem(limit); !problem.empty()) {
    throw InvalidOperationError(fmt::format("InputField::SetCharacterLimit(): {}: {}", OwnerDescription(), problem));
  }
  // Reached only with a valid limit, so a refused one leaves limit and text alone. A limit of 3
  // cuts "hello" to "hel".
  characterLimit_ = limit;
  SetTextQuietly(std::string(text_));
}

bool InputField::IsFocused() const {
  // Asking about focus does not need an EventSystem to exist; without one nothing is focused.
  const EventSystem* events = GetEngine().FindSystem<EventSystem>();
  return events && events->FocusedField() == this;
}

void InputField::OnPointerClick(const PointerEventData& /*eventData*/) {
  if (IsInteractable()) GetEngine().GetSystem<EventSystem>().SetFocusedField(this);
}

void InputField::Append(std::string_view text) {
  const std::size_t before = text_.size();
  AppendKept(text_, text, characterLimit_);
  if (text_.size() != before) onValueChanged.Invoke(text_);
}

void InputField::DeleteLastCharacter() {
  if (text_.empty()) return;
  // Steps back over continuation bytes to the character's first byte: for 0x61 0xc3 0xa9, end goes
  // from 2 to 1 and 0x61 remains.
  std::size_t end = text_.size() - 1;
  while (end > 0 && (static_cast<std::uint8_t>(text_[end]) & 0xc0u) == 0x80u) --end;
  text_.erase(end);
  onValueChanged.Invoke(text_);
}

}  // namespace engine
