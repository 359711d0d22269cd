#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/data/FieldInfo.h"
#include "engine/data/FieldProblems.h"

namespace engine {

class DataAsset;

// The reflection table of one class: its name and its fields in declaration order, own fields first, then the
// non-private fields it inherits. Components, data assets and plain records have one, built once in their
// StaticType():
//
//   const TypeInfo& BoxCollider::StaticType() {
//     static const TypeInfo type = TypeInfo::Builder<BoxCollider>("BoxCollider")
//         .Base<Collider>()
//         .Field("center", &BoxCollider::center)
//         .Field("size", &BoxCollider::size, FloatFromConfiguratorAttribute("Size"))
//         .Check(&CheckBoxValues)   // void CheckBoxValues(const BoxCollider&, FieldProblems&)
//         .Build();
//     return type;
//   }
class TypeInfo {
 public:
  enum class Category { Component, DataAsset, Object, Record };
  template <class T>
  class Builder;

  const std::string& Name() const { return name_; }
  Category GetCategory() const { return category_; }
  const TypeInfo* BaseType() const { return base_; }
  const std::vector<FieldInfo>& Fields() const { return fields_; }
  const FieldInfo* FindField(std::string_view name) const;
  const std::type_info& CppType() const { return *cppType_; }
  // This class or one derived from it.
  bool DerivesFrom(const TypeInfo& other) const;
  bool IsInstance(const Object& object) const { return isInstance_ && isInstance_(object); }

  // Runs the value checks of this class and its bases, bases first, on an instance of it: what the switch-on step
  // refuses, loading reports with the file and the field.
  void CheckValues(const Object& object, FieldProblems& problems) const;
  // The same for the switch-on step: InvalidOperationError for the first problem (FieldProblems::ThrowFirst).
  void RequireValidValues(const Component& component) const;

  bool CanCreate() const { return create_ != nullptr; }
  // A new default instance; InvalidOperationError for abstract classes and records.
  std::unique_ptr<Object> Create() const;

 private:
  TypeInfo() = default;
  // The checks of this class and its bases on an object known to be an instance of it.
  void RunChecks(const Object& object, FieldProblems& problems) const;

  // The check registered for this class's own fields, and how to call it on an instance (switch-on steps run it
  // for every collider, so it is a plain call without casts at run time).
  using CheckFunction = void (*)();
  std::string name_;
  Category category_ = Category::Record;
  const TypeInfo* base_ = nullptr;
  std::vector<FieldInfo> fields_;
  const std::type_info* cppType_ = nullptr;
  bool (*isInstance_)(const Object&) = nullptr;
  std::unique_ptr<Object> (*create_)() = nullptr;
  CheckFunction check_ = nullptr;
  void (*runCheck_)(CheckFunction check, const Object& object, FieldProblems& problems) = nullptr;
};

namespace detail {
template <class T, class C, class M>
struct MemberAccess final : FieldInfo::Access {
  explicit MemberAccess(M C::*m) : member(m) {}
  void* InObject(Object& object) const override {
    if constexpr (std::is_base_of_v<Object, T>) {
      if (T* self = dynamic_cast<T*>(&object)) return &(static_cast<C*>(self)->*member);
    }
    return nullptr;
  }
  void* InObjectOfClass(Object& object) const override {
    if constexpr (std::is_base_of_v<Object, T>) return &(static_cast<C*>(static_cast<T*>(&object))->*member);
    return nullptr;
  }
  void* InRecord(void* self) const override { return &(static_cast<C*>(static_cast<T*>(self))->*member); }
  M C::*member;
};
}  // namespace detail

template <class T>
class TypeInfo::Builder {
 public:
  explicit Builder(std::string name) {
    type_.name_ = std::move(name);
    type_.cppType_ = &typeid(T);
    if constexpr (std::is_base_of_v<Component, T>) {
      type_.category_ = Category::Component;
    } else if constexpr (std::is_base_of_v<Object, T>) {
      type_.category_ = IsDataAsset() ? Category::DataAsset : Category::Object;
    }
    if constexpr (std::is_base_of_v<Object, T>) {
      type_.isInstance_ = [](const Object& object) {
        return typeid(object) == typeid(T) || dynamic_cast<const T*>(&object) != nullptr;
      };
      if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        type_.create_ = []() -> std::unique_ptr<Object> { return std::make_unique<T>(); };
      }
    }
  }

  // The class it derives from; its non-private fields follow this class's own.
  template <class B>
  Builder& Base() {
    static_assert(std::is_base_of_v<B, T> && std::is_base_of_v<Object, T>,
                  "Base<B>(): only engine objects inherit tables, and B must be a base of the class");
    type_.base_ = &B::StaticType();
    return *this;
  }

  template <class C, class M, class... Markers>
  Builder& Field(std::string name, M C::*member, Markers&&... markers) {
    return Add(std::move(name), member, false, std::forward<Markers>(markers)...);
  }
  // A field private to this class: read from designer data but left out of derived classes' tables.
  template <class C, class M, class... Markers>
  Builder& PrivateField(std::string name, M C::*member, Markers&&... markers) {
    return Add(std::move(name), member, true, std::forward<Markers>(markers)...);
  }

  // The check of this class's own values, run after its bases' checks. Report through problems.Check.
  Builder& Check(void (*check)(const T&, FieldProblems&)) {
    static_assert(std::is_base_of_v<Object, T>, "Check(): only engine objects have value checks");
    using Typed = void (*)(const T&, FieldProblems&);
    type_.check_ = reinterpret_cast<CheckFunction>(check);
    type_.runCheck_ = [](CheckFunction own, const Object& object, FieldProblems& problems) {
      reinterpret_cast<Typed>(own)(static_cast<const T&>(object), problems);
    };
    return *this;
  }

  TypeInfo Build() {
    if (type_.base_) {
      for (const FieldInfo& field : type_.base_->fields_) {
        if (!field.IsPrivate()) type_.fields_.push_back(field);
      }
    }
    return std::move(type_);
  }

 private:
  static constexpr bool IsDataAsset() {
    if constexpr (requires { typename T::DataAssetTag; }) return true;
    return false;
  }

  template <class C, class M, class... Markers>
  Builder& Add(std::string name, M C::*member, bool isPrivate, Markers&&... markers) {
    static_assert(std::is_base_of_v<C, T>, "Field(): the member must belong to the class or a base of it");
    static_assert(!std::is_function_v<M>, "Field(): only data members are fields");
    std::vector<std::shared_ptr<const FieldMarker>> list;
    (list.push_back(std::make_shared<std::decay_t<Markers>>(std::forward<Markers>(markers))), ...);
    type_.fields_.emplace_back(std::move(name), CodecOf<M>(), std::make_shared<detail::MemberAccess<T, C, M>>(member),
                               std::move(list), isPrivate, type_.name_);
    return *this;
  }

  TypeInfo type_;
};

}  // namespace engine
