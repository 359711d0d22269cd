#pragma once

#include <utility>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace engine {

template <class Member>
struct EventMemberTraits;
template <class Owner, class... Args>
struct EventMemberTraits<Event<Args...> Owner::*> {
  using OwnerType = Owner;
  using Handler = typename Event<Args...>::Handler;
};

// One handler on one object's event (`Member`, e.g. &Button::onClick), for as long as its holder wants it. The
// object is held weakly: one destroyed meanwhile is simply forgotten. Set lets go of the previous one first; Reset
// and the destructor let go. Main thread only.
template <auto Member>
class EventSubscription {
  using Traits = EventMemberTraits<decltype(Member)>;

 public:
  using Owner = typename Traits::OwnerType;

  EventSubscription() = default;
  EventSubscription(const EventSubscription&) = delete;
  EventSubscription& operator=(const EventSubscription&) = delete;
  ~EventSubscription() { Reset(); }

  // Subscribes `handler` to the event of `owner` if it is set and alive.
  void Set(const Ref<Owner>& owner, typename Traits::Handler handler) {
    Reset();
    if (Owner* target = owner.Get()) {
      token_ = (target->*Member).Subscribe(std::move(handler));
      owner_ = owner;
    }
  }
  void Reset() {
    if (Owner* target = owner_.Get()) (target->*Member).Unsubscribe(token_);
    owner_ = nullptr;
    token_ = 0;
  }

 private:
  Ref<Owner> owner_;
  SubscriptionToken token_ = 0;
};

}  // namespace engine
