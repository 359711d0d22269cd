#pragma once

#include <functional>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"

namespace game {

// One handler on a button's onClick, for as long as its owner wants it: screens subscribe on switch-on and let go on
// switch-off. A button destroyed meanwhile is simply forgotten. Main thread only.
class ClickSubscription {
 public:
  ClickSubscription() = default;
  ClickSubscription(const ClickSubscription&) = delete;
  ClickSubscription& operator=(const ClickSubscription&) = delete;
  ~ClickSubscription() { Reset(); }

  // Lets go of the previous button, then subscribes `handler` to `button` if it is set and alive.
  void Set(const engine::Ref<engine::Button>& button, std::function<void()> handler) {
    Reset();
    if (engine::Button* target = button.Get()) {
      token_ = target->onClick.Subscribe(std::move(handler));
      button_ = button;
    }
  }
  void Reset() {
    if (engine::Button* target = button_.Get()) target->onClick.Unsubscribe(token_);
    button_ = nullptr;
    token_ = 0;
  }

 private:
  engine::Ref<engine::Button> button_;
  engine::SubscriptionToken token_ = 0;
};

}  // namespace game
