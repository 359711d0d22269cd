#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "engine/data/Template.h"

namespace engine {

// A copy of a template in the current engine, at the template's own local position, rotation, scale and active
// state, under `parent` (none: at the top of the scene). References inside the template point into the new copy.
// The copy is built inside a build scope: creation and enable steps run once everything is wired, and only for
// objects active in the hierarchy. Copies are independent of each other and of the template.
SceneObject& Instantiate(const Template& templ, Transform* parent = nullptr);
// NullReferenceError ("Instantiate(): the template to copy is none") for an empty or destroyed reference.
SceneObject& Instantiate(const Ref<Template>& templ, Transform* parent = nullptr);
// The same, with the copy's root placed at a world position and rotation before anything of it runs or enters the
// physics world (so a copy placed this way is registered once, where it stays).
SceneObject& Instantiate(const Template& templ, const glm::vec3& position, const glm::quat& rotation,
                         Transform* parent = nullptr);
SceneObject& Instantiate(const Ref<Template>& templ, const glm::vec3& position, const glm::quat& rotation,
                         Transform* parent = nullptr);

// Every root object of a scene file into `engine`, in order; for Engine::LoadScene's builder.
void InstantiateScene(const Template& scene, Engine& engine);
// Engine::LoadScene with the scene file's objects, named after the file. NullReferenceError for no scene.
void LoadScene(Engine& engine, const Ref<Template>& scene);

}  // namespace engine
