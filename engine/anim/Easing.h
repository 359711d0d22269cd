#pragma once

namespace engine {

struct EnumInfo;

// The classic easing family. Designer data names them ("InOutQuad"); InOutQuad is the default wherever a
// designer picks one.
enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

const EnumInfo& ReflectEnum(Ease*);

// Evaluates easing curves on [0, 1]. Every curve gives exactly 0 at t <= 0 and exactly 1 at t >= 1 (a NaN counts
// as 0), so a tween that ends lands on its target; between them back and elastic curves leave [0, 1].
class Easing {
 public:
  Easing() = delete;

  static float Evaluate(Ease ease, float t);
};

}  // namespace engine
