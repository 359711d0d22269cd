/*
 * Publishes a rectangle's corner and size by name to designer data, through a type description
 * built on first use and shared from then on.
 */
#include "engine/render/Rect.h"

#include "engine/data/TypeInfo.h"

namespace engine {

const TypeInfo& Rect::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<Rect>("Rect")
                                   .Field("x", &Rect::x)
                                   .Field("y", &Rect::y)
                                   .Field("width", &Rect::width)
                                   .Field("height", &Rect::height)
                                   .Build();
  return type;
}

}  // namespace engine
