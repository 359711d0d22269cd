#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

namespace engine {

class Object;

namespace detail {

// Shared between an object and every Ref to it; outlives the object while Refs remain. Main thread only, so the
// count is not atomic.
struct ControlBlock {
  std::uint32_t refs = 1;  // the object's own share plus one per Ref
  bool alive = true;
  void Acquire() { ++refs; }
  void Release() {
    if (--refs == 0) Free(this);
  }
  static ControlBlock* Make();
  // Out of line: g++ 12 at -O3 mistakes an inlined delete here for a use after free.
  static void Free(ControlBlock* block);
};

}  // namespace detail

// Base of every engine object: scene objects, components, data assets, templates. Not copyable: identity matters,
// and references to it are Ref<T>.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Scene objects and components are made and freed by the thousand in every level build: their memory comes in
  // blocks of a few sizes, kept for the next objects once freed (under AddressSanitizer, from the heap each time,
  // so that a use after free is caught).
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, std::align_val_t alignment);
  static void operator delete(void* memory, std::size_t size) noexcept;
  static void operator delete(void* memory, std::size_t size, std::align_val_t alignment) noexcept;

  // A scene object's own name, a component's object's, an asset's file name. Kept by the classes that have one, so
  // that components, made by the thousand, carry none.
  virtual const std::string& Name() const = 0;
  virtual void SetName(std::string name) = 0;
  // Readable type name, for messages.
  virtual std::string TypeName() const;
  // Unique for the run; never reused.
  std::uint64_t InstanceId() const { return id_; }

  detail::ControlBlock* Control() const { return control_; }

 private:
  detail::ControlBlock* control_;
  std::uint64_t id_;
};

// Demangled name of a C++ type, cached per type.
std::string DemangledTypeName(const char* mangled);

}  // namespace engine
