#pragma once

#include "engine/core/EventSubscription.h"
#include "engine/ui/Button.h"

namespace game {

// One handler on a button's onClick: screens subscribe on switch-on and let go on switch-off.
using ClickSubscription = engine::EventSubscription<&engine::Button::onClick>;

}  // namespace game
