#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/Errors.h"
#include "engine/core/Object.h"

namespace engine {

// Weak handle to an engine object. It never keeps its target alive: once the target is destroyed the Ref compares
// equal to nullptr and Get() returns nullptr. Two Refs are equal when they name the same target (or are both
// empty); equality and hashing are by identity, so Refs work as keys.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target), control_(target ? target->Control() : nullptr) {
    if (control_) control_->Acquire();
  }
  Ref(T& target) : Ref(&target) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : ptr_(other.ptr_), control_(other.control_) {
    if (control_) control_->Acquire();
  }
  Ref(const Ref& other) : ptr_(other.ptr_), control_(other.control_) {
    if (control_) control_->Acquire();
  }
  Ref(Ref&& other) noexcept
      : ptr_(std::exchange(other.ptr_, nullptr)), control_(std::exchange(other.control_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(ptr_, other.ptr_);
    std::swap(control_, other.control_);
    return *this;
  }
  ~Ref() {
    if (control_) control_->Release();
  }

  // The target, or nullptr if there is none or it was destroyed.
  T* Get() const { return control_ && control_->alive ? ptr_ : nullptr; }
  explicit operator bool() const { return Get() != nullptr; }
  // True when the Ref had a target that has since been destroyed.
  bool Destroyed() const { return control_ && !control_->alive; }

  // Checked access: MissingReferenceError for a destroyed target, NullReferenceError for none.
  T& operator*() const { return Checked(); }
  T* operator->() const { return &Checked(); }

  void Reset() { *this = Ref(); }

  friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
  template <class U>
  friend bool operator==(const Ref& a, const Ref<U>& b) {
    return a.Identity() == b.Identity();
  }
  friend bool operator==(const Ref& a, const T* b) { return b ? a.Get() == b : a.Get() == nullptr; }

  // Stands for the target, live or not, for as long as this Ref exists.
  const void* Identity() const { return control_; }
  std::size_t Hash() const { return std::hash<const void*>()(control_); }

 private:
  template <class U>
  friend class Ref;
  template <class U, class V>
  friend Ref<U> RefCast(const Ref<V>&);

  T& Checked() const {
    if (!control_) throw NullReferenceError(fmt::format("Ref<{}>: the reference has no target", TargetName()));
    if (!control_->alive) {
      throw MissingReferenceError(
          fmt::format("Ref<{}>: the object has been destroyed but is still being accessed", TargetName()));
    }
    return *ptr_;
  }
  static std::string TargetName() { return DemangledTypeName(typeid(T).name()); }

  T* ptr_ = nullptr;
  detail::ControlBlock* control_ = nullptr;
};

// Ref to the same target seen as another type; empty when the live target is not a U.
template <class U, class V>
Ref<U> RefCast(const Ref<V>& ref) {
  if (auto* target = dynamic_cast<U*>(ref.Get())) return Ref<U>(target);
  return {};
}

}  // namespace engine

template <class T>
struct std::hash<engine::Ref<T>> {
  std::size_t operator()(const engine::Ref<T>& ref) const { return ref.Hash(); }
};
