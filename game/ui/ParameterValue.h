#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <variant>

namespace game {

// A value of the parameter editor as it travels between the panel, its rows and the fields: bool, 32-bit integer,
// float or 3-component vector.
using ParameterValue = std::variant<bool, std::int32_t, float, glm::vec3>;
// Told each new value a row accepts.
using ParameterChanged = std::function<void(const ParameterValue& value)>;

}  // namespace game
