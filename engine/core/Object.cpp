#include "engine/core/Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace engine {

namespace {
std::uint64_t nextInstanceId = 1;
}

void detail::ControlBlock::Free(ControlBlock* block) { delete block; }

Object::Object() : control_(new detail::ControlBlock), id_(nextInstanceId++) {}

Object::Object(std::string name) : Object() { name_ = std::move(name); }

Object::~Object() {
  control_->alive = false;
  control_->Release();
}

std::string Object::TypeName() const { return DemangledTypeName(typeid(*this).name()); }

std::string DemangledTypeName(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  // Messages read better without the namespace.
  if (const auto colon = name.rfind("::"); colon != std::string::npos && name.find('<') == std::string::npos) {
    name.erase(0, colon + 2);
  }
  return name;
}

}  // namespace engine
