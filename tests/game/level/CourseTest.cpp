/*
 * Checks how a Course collects the Waypoints in its object tree and numbers them. Tests build
 * small trees by hand, or from a JSON template, and compare the resulting list of names and
 * indices. The list is made once, when the course's creation step runs, so the tree has to be
 * complete by then; a BuildScope delays that step until its block ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/TypeRegistry.h"
#include "game/level/Course.h"
#include "game/level/Goal.h"
#include "game/level/RegisterLevelTypes.h"
#include "game/level/Waypoint.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/support/ScratchFolder.h"

namespace game {
namespace {

using engine::SceneObject;

class CourseTest : public testing::Test {
 protected:
  // An object under `parent` (none: a root), with a Waypoint when asked.
  SceneObject& Add(const std::string& name, SceneObject* parent, bool waypoint = true) {
    // Siblings keep the order in which they are added, and that order decides the numbering.
    SceneObject& object = engine.CreateObject(name, parent ? &parent->GetTransform() : nullptr);
    if (waypoint) object.AddComponent<Waypoint>();
    return object;
  }
  // "name:index" of each listed waypoint.
  static std::vector<std::string> Listed(const Course& course) {
    std::vector<std::string> listed;
    for (const auto& waypoint : course.Waypoints()) {
      listed.push_back(waypoint->GetSceneObject().Name() + ":" + std::to_string(waypoint->Index()));
    }
    return listed;
  }

  engine::Engine engine;
};

TEST_F(CourseTest, GathersDepthFirstInSiblingOrderAndNumbersFromZero) {
  Course* course = nullptr;
  SceneObject* late = nullptr;
  {
    // Built as a template copy is: the course's creation step runs once the whole tree is there.
    engine::Engine::BuildScope scope(engine);
    SceneObject& root = Add("C", nullptr);
    // The course is added before its children. Without the scope its creation step would run here
    // and find only C.
    course = &root.AddComponent<Course>();
    SceneObject& a = Add("A", &root);
    SceneObject& a1 = Add("A1", &a);
    Add("A1a", &a1);
    Add("A2", &a);
    // Has no waypoint and takes no number, but its children are still searched, so B is listed.
    SceneObject& plain = Add("Plain", &root, false);
    Add("B", &plain);
    SceneObject& d = Add("D", &root);
    d.GetTransform().SetAsFirstSibling();  // a designer reorders the course by reordering its objects
    late = &Add("Late", &root, false);
  }
  // C counts itself first. D was moved to the front and gets 1; A follows with its whole branch,
  // A1, A1a and A2, before Plain's child B gets 6.
  const std::vector<std::string> expected{"C:0", "D:1", "A:2", "A1:3", "A1a:4", "A2:5", "B:6"};
  EXPECT_EQ(Listed(*course), expected);

  // Gathered once: a waypoint added afterwards is not listed and keeps index 0.
  Waypoint& added = late->AddComponent<Waypoint>();
  EXPECT_EQ(Listed(*course), expected);
  // 0 is also the index of the first listed waypoint, so an index of 0 alone doesn't show that a
  // waypoint belongs to the course.
  EXPECT_EQ(added.Index(), 0);
}

TEST_F(CourseTest, InactiveWaypointsAreNeitherListedNorNumbered) {
  Course* course = nullptr;
  Waypoint* off = nullptr;
  Waypoint* underOff = nullptr;
  {
    engine::Engine::BuildScope scope(engine);
    SceneObject& root = Add("Course", nullptr, false);
    course = &root.AddComponent<Course>();
    Add("W0", &root);
    SceneObject& offObject = Add("Off", &root);
    // Switched off itself, while UnderOff below stays active but sits under an inactive parent.
    // Both kinds are left out.
    offObject.SetActive(false);
    off = offObject.GetComponent<Waypoint>();
    SceneObject& offParent = Add("OffParent", &root, false);
    offParent.SetActive(false);
    underOff = Add("UnderOff", &offParent).GetComponent<Waypoint>();
    Add("W1", &root);
  }
  // W1 gets 1 although two waypoints come before it in the tree: skipped ones leave no gap in the
  // numbers.
  EXPECT_EQ(Listed(*course), (std::vector<std::string>{"W0:0", "W1:1"}));
  EXPECT_EQ(off->Index(), 0);
  EXPECT_EQ(underOff->Index(), 0);
}

TEST_F(CourseTest, ACourseWithoutWaypointsHasAnEmptyList) {
  SceneObject& root = Add("Course", nullptr, false);
  Add("Child", &root, false);
  // Added last and without a BuildScope, so the child is already in place when the course gathers.
  EXPECT_TRUE(root.AddComponent<Course>().Waypoints().empty());
}

TEST_F(CourseTest, DesignerDataMakesACourseWithItsWaypointsAndAGoal) {
  engine::TypeRegistry registry;
  engine::RegisterDataTypes(registry);
  // The template names its components by type, so the level types must be registered before the
  // file is loaded.
  RegisterLevelTypes(registry);
  testsupport::ScratchFolder assets;
  assets.Write("segment.json", R"({"type": "Template", "root": {"name": "Segment", "children": [
      {"name": "Course", "components": [{"type": "Course"}], "children": [
        {"name": "W0", "position": [0, 1, 10], "components": [{"type": "Waypoint"}]},
        {"name": "W1", "position": [0, 1, 20], "components": [{"type": "Waypoint"}]}]},
      {"name": "Finish", "components": [{"type": "Goal"}]}]}})");
  engine::AssetDatabase database(assets.Path(), registry);
  SceneObject& segment = engine::Instantiate(database.Load<engine::Template>("segment.json"));

  const Course* course = segment.GetComponentInChildren<Course>();
  ASSERT_NE(course, nullptr);
  EXPECT_EQ(Listed(*course), (std::vector<std::string>{"W0:0", "W1:1"}));
  // The parents give no position of their own, so the waypoint's world position equals the one in
  // the file.
  EXPECT_EQ(course->Waypoints()[1]->GetTransform().Position(), glm::vec3(0, 1, 20));
  EXPECT_NE(segment.GetComponentInChildren<Goal>(), nullptr);
}

}  // namespace
}  // namespace game
