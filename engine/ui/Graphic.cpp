/*
 * Registers the colour and raycast flag as data fields under the names designers' files use, and
 * looks up the RectTransform anew on each call, so none is cached here.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/SceneObject.h"
#include "engine/data/TypeInfo.h"
#include "engine/ui/RectTransform.h"

namespace engine {

const TypeInfo& Graphic::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<Graphic>("Graphic")
                                   .Field("color", &Graphic::color_)
                                   .Field("raycastTarget", &Graphic::raycastTarget_)
                                   .Build();
  return type;
}

RectTransform* Graphic::GetRectTransform() const { return GetComponent<RectTransform>(); }

}  // namespace engine
