#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

namespace engine {

// Token returned by Event::Subscribe; 0 is never issued.
using SubscriptionToken = std::uint64_t;

// A list of handlers called in subscription order. Each dispatch sees the handlers as they were when it began:
// a handler subscribed during a dispatch is first called by the next one, and one unsubscribed during a dispatch is
// still called by the dispatches already running. An error thrown by a handler ends the dispatch and reaches the
// caller of Invoke. Main thread only.
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  SubscriptionToken Subscribe(Handler handler) {
    entries_.push_back(Entry{++lastToken_, ++clock_, 0, std::move(handler)});
    return lastToken_;
  }

  // Unknown or already removed tokens are ignored.
  void Unsubscribe(SubscriptionToken token) {
    for (auto& entry : entries_) {
      if (entry.token == token && entry.removedAt == 0) {
        entry.removedAt = ++clock_;
        ++removed_;
        break;
      }
    }
    Compact();
  }

  void Invoke(Args... args) {
    const std::uint64_t now = clock_;
    // Entries are only erased while no dispatch runs, and a deque keeps references stable when it grows, so
    // handlers may subscribe while being called.
    const std::size_t count = entries_.size();
    ++dispatching_;
    struct Guard {
      Event* event;
      ~Guard() {
        --event->dispatching_;
        event->Compact();
      }
    } guard{this};
    for (std::size_t i = 0; i < count; ++i) {
      Entry& entry = entries_[i];
      if (entry.addedAt > now || (entry.removedAt != 0 && entry.removedAt <= now)) continue;
      entry.handler(args...);
    }
  }

  std::size_t HandlerCount() const { return entries_.size() - removed_; }
  bool Empty() const { return HandlerCount() == 0; }

 private:
  struct Entry {
    SubscriptionToken token;
    std::uint64_t addedAt;
    std::uint64_t removedAt;  // 0 while subscribed
    Handler handler;
  };

  void Compact() {
    if (dispatching_ != 0 || removed_ == 0) return;
    std::erase_if(entries_, [](const Entry& entry) { return entry.removedAt != 0; });
    removed_ = 0;
  }

  std::deque<Entry> entries_;
  SubscriptionToken lastToken_ = 0;
  std::uint64_t clock_ = 0;
  std::size_t removed_ = 0;
  int dispatching_ = 0;
};

}  // namespace engine
