#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/Event.h"
#include "engine/data/DataAsset.h"

namespace engine {
class TypeInfo;
}

namespace game {

// An observable variable: a data asset holding one value that tells its listeners every time the value is set.
// Variable<> is the untyped base; Variable<T> holds a T. Main thread only.
template <class T = void>
class Variable;

template <>
class Variable<void> : public engine::DataAsset {
 public:
  using RawHandler = std::function<void(const std::any& value)>;

  static const engine::TypeInfo& StaticType();

  engine::SubscriptionToken SubscribeOnChangedRaw(RawHandler handler) {
    return OnChangedRaw.Subscribe(std::move(handler));
  }
  void UnsubscribeOnChangedRaw(engine::SubscriptionToken token) { OnChangedRaw.Unsubscribe(token); }

  // The text form of RawValue(), or none at all (not even "") when RawValue() is empty. Bools read "true" and
  // "false"; numbers are written as the current culture writes them (engine::Culture).
  virtual std::optional<std::string> ToString() const;
  // A copy of the value as a general object; empty for a StringVariable that holds no text.
  virtual std::any RawValue() const = 0;

 protected:
  // Raises OnChangedRaw with `value` if it has handlers; an error of a handler ends the dispatch and reaches the
  // caller.
  void InvokeOnChangedRaw(const std::any& value) {
    if (!OnChangedRaw.Empty()) OnChangedRaw.Invoke(value);
  }

 private:
  engine::Event<const std::any&> OnChangedRaw;  // not stored
};

namespace detail {
template <class V>
std::any Box(const V& value) {
  return std::any(value);
}
template <class V>
std::any Box(const std::optional<V>& value) {
  return value ? std::any(*value) : std::any();
}
}  // namespace detail

template <class T>
class Variable : public Variable<> {
 public:
  using Handler = std::function<void(const T& value)>;

  // "Variable<long>" and so on; the five concrete kinds are the registered types.
  static const engine::TypeInfo& StaticType();

  std::any RawValue() const override { return detail::Box(_value); }

  engine::SubscriptionToken SubscribeOnChanged(Handler handler) { return OnChanged.Subscribe(std::move(handler)); }
  void UnsubscribeOnChanged(engine::SubscriptionToken token) { OnChanged.Unsubscribe(token); }

  const T& Value() const { return _value; }
  // Stores and notifies, also when the value is the one held already: first OnChanged with `value`, then
  // OnChangedRaw with the stored value read again, so after a typed handler that set the value once more the raw
  // event carries that newer value. A handler's error propagates out of here, after the value has been stored.
  void SetValue(T value) {
    _value = value;
    if (!OnChanged.Empty()) OnChanged.Invoke(value);
    InvokeOnChangedRaw(RawValue());
  }

 private:
  T _value{};                         // stored in the asset: the value at the start of every run
  engine::Event<const T&> OnChanged;  // not stored
};

extern template class Variable<bool>;
extern template class Variable<std::int32_t>;
extern template class Variable<std::int64_t>;
extern template class Variable<float>;
extern template class Variable<std::optional<std::string>>;

}  // namespace game
