/*
 * Holds a text's string, font size and alignment, and describes them to the data system. It
 * measures nothing. The font size passes the same check on both routes, from data in OnEnable()
 * and from code in SetFontSize().
 */
#include "engine/ui/Text.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

#include "engine/core/Errors.h"
#include "engine/data/EnumInfo.h"
#include "engine/data/TypeInfo.h"

namespace engine {

namespace {

std::string FontSizeProblem(float size) {
  // NaN fails the first comparison, so it is refused along with zero and negative sizes.
  return size > 0.0f && std::isfinite(size) ? std::string() : fmt::format("{} is not a font size > 0", size);
}

}  // namespace

// The pointer only selects this overload by type and is not read. The numbers must follow the
// enum's order, and the renderer relies on them being row * 3 + column: Bottom is 2 * 3 + 1 = 7.
const EnumInfo& ReflectEnum(Text::Alignment*) {
  static const EnumInfo info{"Text.Alignment",
                             {{"TopLeft", 0},
                              {"Top", 1},
                              {"TopRight", 2},
                              {"Left", 3},
                              {"Center", 4},
                              {"Right", 5},
                              {"BottomLeft", 6},
                              {"Bottom", 7},
                              {"BottomRight", 8}}};
  return info;
}

void CheckTextValues(const Text& text, FieldProblems& problems) {
  problems.Check("fontSize", "Text::SetFontSize()", FontSizeProblem(text.fontSize_));
}

const TypeInfo& Text::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<Text>("Text")
                                   .Base<Graphic>()
                                   .Field("text", &Text::text_)
                                   .Field("fontSize", &Text::fontSize_)
                                   .Field("alignment", &Text::alignment_)
                                   .Check(&CheckTextValues)
                                   .Build();
  return type;
}

void Text::OnEnable() { StaticType().RequireValidValues(*this); }

void Text::SetText(std::string text) { text_ = std::move(text); }

void Text::SetFontSize(float size) {
  if (std::string problem = FontSizeProblem(size); !problem.empty()) {
    // Thrown before the assignment, so the old size stays.
    throw InvalidOperationError(fmt::format("Text::SetFontSize(): {}: {}", OwnerDescription(), problem));
  }
  fontSize_ = size;
}

}  // namespace engine
