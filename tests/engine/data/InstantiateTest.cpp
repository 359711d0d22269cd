/*
 * Checks that copying a template into a running engine yields separate, fully wired objects. The
 * tests write JSON into a scratch folder, load it through an asset database as a Ref<Template>,
 * hand that to Instantiate or LoadScene, and inspect the scene objects that result. The fixture's
 * files nest: the segment holds two pickups, and the pickup's spinner uses the settings asset.
 * Instantiate is given no engine, yet its copies are counted by the fixture's engine, so that
 * engine has to exist before a copy is made.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "tests/engine/data/DataTestTypes.h"
#include "tests/support/ScratchFolder.h"

namespace datatest {
namespace {

// Each test gets a fresh folder, database and engine, so neither loaded assets nor leftover
// objects pass from one test to the next.
class InstantiateTest : public testing::Test {
 protected:
  void SetUp() override {
    folder.Write("settings.json", R"({"type": "Settings", "title": "shared"})");
    // The pickup refers only to its own objects: target goes to its child by id, partner to the
    // Spinner on its own root. Two pickups nested in one outer file share these ids, so each copy
    // must resolve them within itself.
    folder.Write("pickup.json", R"({"type": "Template", "root": {
      "name": "Pickup", "id": "self", "position": [1, 0, 0],
      "components": [{"type": "Spinner", "speed": 2, "target": {"ref": "gem"},
                      "partner": {"ref": "self", "component": "Spinner"}, "settings": {"asset": "settings.json"}}],
      "children": [{"name": "Gem", "id": "gem", "components": [{"type": "Marker", "label": "gem"}]}]}})");
    // Five objects: the segment root and two nested pickups of two objects each. An override with
    // an object name reaches the Gem child, one without reaches the nested root. The overriding
    // target names seg, an id of this outer file and not of the pickup. The second pickup uses the
    // longer asset form, starts inactive, and brings a position but no name.
    folder.Write("segment.json", R"({"type": "Template", "root": {
      "name": "Segment", "id": "seg", "position": [0, 0, 10], "rotation": [0, 90, 0],
      "components": [{"type": "Spinner", "partner": {"ref": "first"}, "target": {"ref": "second"},
                      "spawn": {"asset": "pickup.json"}}],
      "children": [
        {"template": "pickup.json", "id": "first", "name": "First",
         "overrides": [{"object": "Gem", "type": "Marker", "label": "first gem"},
                       {"type": "Spinner", "speed": 7, "target": {"ref": "seg"}}]},
        {"template": {"asset": "pickup.json"}, "id": "second", "position": [0, 3, 0], "active": false}]}})");
  }

  // The object must have a Spinner, since the result is dereferenced without a check.
  Spinner& SpinnerOf(SceneObject& object) { return *object.GetComponent<Spinner>(); }
  // Children keep the order of the file: in a segment, index 0 is the pickup with overrides and
  // index 1 the inactive one.
  SceneObject& Child(SceneObject& object, std::size_t index) {
    return object.GetTransform().GetChild(index).GetSceneObject();
  }

  // The order of these members matters: the database is built from the folder's path, and
  // destruction runs backwards, so the engine goes first and the folder last.
  testsupport::ScratchFolder folder;
  AssetDatabase database{folder.Path(), TestRegistry()};
  Engine engine;
};

TEST_F(InstantiateTest, InternalReferencesPointIntoEachCopyAndCopiesAreIndependent) {
  Ref<Template> segment = database.Load<Template>("segment.json");
  EXPECT_EQ(segment->ObjectCount(), 5u);
  SceneObject& a = Instantiate(segment);
  SceneObject& b = Instantiate(segment);

  for (SceneObject* copy : {&a, &b}) {
    SceneObject& first = Child(*copy, 0);
    SceneObject& second = Child(*copy, 1);
    EXPECT_EQ(copy->Name(), "Segment");
    EXPECT_EQ(first.Name(), "First");
    EXPECT_EQ(second.Name(), "Pickup") << "a nested copy keeps the template's name unless given one";
    // The outer file's references.
    EXPECT_EQ(SpinnerOf(*copy).partner.Get(), &SpinnerOf(first));
    EXPECT_EQ(SpinnerOf(*copy).target.Get(), &second);
    // An asset reference is shared, not copied: loading the same path again gives an equal
    // reference.
    EXPECT_EQ(SpinnerOf(*copy).spawn, database.Load<Template>("pickup.json"));
    // The nested file's own references, inside its copy.
    EXPECT_EQ(SpinnerOf(second).target.Get(), &Child(second, 0));
    EXPECT_EQ(SpinnerOf(second).partner.Get(), &SpinnerOf(second));
    EXPECT_EQ(SpinnerOf(second).settings->title, "shared");
    // Overrides, with a reference into the outer file.
    EXPECT_EQ(SpinnerOf(first).speed, 7.0f);
    EXPECT_EQ(SpinnerOf(first).target.Get(), copy);
    EXPECT_EQ(Child(first, 0).GetComponent<Marker>()->label, "first gem");
    EXPECT_EQ(SpinnerOf(second).speed, 2.0f);
    EXPECT_EQ(Child(second, 0).GetComponent<Marker>()->label, "gem");
  }
  EXPECT_NE(&SpinnerOf(a), &SpinnerOf(b));

  // Changes one copy in a root value and in a nested value, then destroys it. The other copy must
  // keep the default speed of 1, which the segment file leaves unset, and the overridden label.
  SpinnerOf(a).speed = 99;
  Child(Child(a, 0), 0).GetComponent<Marker>()->label = "changed";
  engine.Destroy(a);
  // Runs a frame so that whatever Destroy leaves for a frame is done before the other copy is
  // checked.
  engine.RunFrame(0.01);
  EXPECT_EQ(SpinnerOf(b).speed, 1.0f);
  EXPECT_EQ(Child(Child(b, 0), 0).GetComponent<Marker>()->label, "first gem");
  EXPECT_EQ(SpinnerOf(b).partner.Get(), &SpinnerOf(Child(b, 0))) << "b's references never pointed into a";
  SceneObject& c = Instantiate(segment);
  EXPECT_EQ(Child(Child(c, 0), 0).GetComponent<Marker>()->label, "first gem") << "the template is unchanged";
}

TEST_F(InstantiateTest, CopiesTakeTheTemplatesPoseAndActiveStateAndRunCreationStepsWired) {
  Ref<Template> segment = database.Load<Template>("segment.json");
  SceneObject& parent = engine.CreateObject("parent");
  parent.GetTransform().SetPosition({100, 0, 0});
  SceneObject& copy = Instantiate(segment, &parent.GetTransform());

  EXPECT_EQ(copy.GetTransform().Parent(), &parent.GetTransform());
  // The template's pose is taken as local: the parent stands at x = 100, yet the local position is
  // still exactly what the file says.
  EXPECT_EQ(copy.GetTransform().LocalPosition(), glm::vec3(0, 0, 10));
  EXPECT_NEAR(copy.GetTransform().LocalEulerAngles().y, 90.0f, 1e-3);
  SceneObject& first = Child(copy, 0);
  SceneObject& second = Child(copy, 1);
  EXPECT_EQ(first.GetTransform().LocalPosition(), glm::vec3(1, 0, 0)) << "the nested template's own position";
  EXPECT_EQ(second.GetTransform().LocalPosition(), glm::vec3(0, 3, 0)) << "the outer file's value wins";

  // No frame has been run, so the creation step took place inside Instantiate, and only once.
  EXPECT_EQ(SpinnerOf(copy).createCount, 1);
  EXPECT_TRUE(SpinnerOf(copy).createdWithTarget) << "references are wired before any creation step";
  EXPECT_TRUE(SpinnerOf(first).createdWithTarget);
  EXPECT_FALSE(second.ActiveSelf());
  EXPECT_EQ(SpinnerOf(second).createCount, 0) << "an inactive object waits for its creation step";
  // Activation runs the waiting creation step within the call, again without a frame.
  second.SetActive(true);
  EXPECT_EQ(SpinnerOf(second).createCount, 1);
  EXPECT_TRUE(SpinnerOf(second).createdWithTarget);
}

TEST_F(InstantiateTest, ACopyPlacedAtAWorldPoseIsThereBeforeItsCreationSteps) {
  Ref<Template> segment = database.Load<Template>("segment.json");
  SceneObject& parent = engine.CreateObject("parent");
  parent.GetTransform().SetPosition({100, 0, 0});
  parent.GetTransform().SetLocalScale(glm::vec3(2.0f));
  const glm::quat heading = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  // The pose given here is in world space and replaces the template's (0, 0, 10). Under a parent
  // at (100, 0, 0) with scale 2, the local position has to come out as ((1 - 100) / 2, 2 / 2, 3 /
  // 2) = (-49.5, 1, 1.5).
  SceneObject& copy = Instantiate(segment, {1, 2, 3}, heading, &parent.GetTransform());
  EXPECT_EQ(copy.GetTransform().Parent(), &parent.GetTransform());
  const glm::vec3 at = copy.GetTransform().Position();
  EXPECT_NEAR(glm::length(at - glm::vec3(1, 2, 3)), 0.0f, 1e-4f);
  // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1; hence
  // the absolute value.
  EXPECT_NEAR(std::abs(glm::dot(copy.GetTransform().Rotation(), heading)), 1.0f, 1e-5f);
  EXPECT_EQ(SpinnerOf(copy).createCount, 1);
  // The position recorded during the creation step must already be the final one. In the child
  // check below, local (1, 0, 0) becomes (2, 0, 0) by scale and (0, 0, -2) by the turn, which
  // added to (1, 2, 3) gives (1, 2, 1).
  EXPECT_NEAR(glm::length(SpinnerOf(copy).positionAtCreate - glm::vec3(1, 2, 3)), 0.0f, 1e-4f);
  // Children keep their places relative to the copy: the first at local (1, 0, 0), scaled by 2, turned by 90.
  EXPECT_NEAR(glm::length(Child(copy, 0).GetTransform().Position() - glm::vec3(1, 2, 1)), 0.0f, 1e-4f);
  Ref<Template> none;
  EXPECT_THROW(Instantiate(none, glm::vec3(0), heading), NullReferenceError);
}

TEST_F(InstantiateTest, NoTemplateIsANullReferenceError) {
  Ref<Template> none;
  try {
    Instantiate(none);
    FAIL();
  } catch (const NullReferenceError& e) {
    EXPECT_STREQ(e.what(), "Instantiate(): the template to copy is none");
  }
  Ref<Template> gone = database.Load<Template>("pickup.json");
  // Setting even the same root empties the database, so a reference that was valid a moment ago
  // counts as none.
  database.SetRoot(folder.Path());  // drops what was loaded
  EXPECT_THROW(Instantiate(gone), NullReferenceError);
  // Neither refused call may leave an object in the engine.
  EXPECT_EQ(engine.ObjectCount(), 0u);
}

TEST_F(InstantiateTest, AScenePutsEveryRootIntoTheEngine) {
  // A refers to B, which stands later in the file, so B must exist before A's references are
  // resolved and its creation step runs.
  folder.Write("scene.json", R"({"type": "Scene", "objects": [
      {"name": "A", "id": "a", "components": [{"type": "Spinner", "target": {"ref": "b"}}]},
      {"name": "B", "id": "b"}]})");
  Ref<Template> scene = database.Load<Template>("scene.json");
  EXPECT_TRUE(scene->IsScene());
  // A scene can have several roots while Instantiate returns a single object, so scenes go through
  // LoadScene.
  EXPECT_THROW(Instantiate(scene), InvalidOperationError);
  LoadScene(engine, scene);
  // The JSON gives no name; the scene is called after its file, without the extension.
  EXPECT_EQ(engine.SceneName(), "scene");
  ASSERT_EQ(engine.Roots().size(), 2u);
  SceneObject& a = engine.Roots()[0]->GetSceneObject();
  EXPECT_EQ(a.Name(), "A");
  EXPECT_EQ(SpinnerOf(a).target.Get(), &engine.Roots()[1]->GetSceneObject());
  EXPECT_TRUE(SpinnerOf(a).createdWithTarget);
}

TEST_F(InstantiateTest, ReferencesMayNameAnAbstractBaseAndATemplateMayNameItself) {
  // The spawn field names the very file being loaded, so loading must hand back the template in
  // progress instead of starting over without end.
  folder.Write("pool.json", R"({"type": "Template", "root": {"id": "me", "components": [
      {"type": "Square", "size": 3},
      {"type": "Spinner", "spawn": {"asset": "pool.json"}, "shape": {"ref": "me", "component": "Shape"}}]}})");
  Ref<Template> pool = database.Load<Template>("pool.json");
  SceneObject& copy = Instantiate(pool);
  EXPECT_EQ(SpinnerOf(copy).spawn, pool);
  ASSERT_TRUE(SpinnerOf(copy).shape);
  EXPECT_EQ(SpinnerOf(copy).shape->Area(), 9.0f);
  EXPECT_EQ(SpinnerOf(copy).shape.Get(), copy.GetComponent<Square>());
}

TEST_F(InstantiateTest, AnOverrideMayNameAnAbstractBaseOfTheComponent) {
  // The override says Shape, but the component is a Square. It replaces size 2 with 5, so the area
  // is 25 instead of 4.
  folder.Write("square.json", R"({"type": "Template", "root": {"components": [{"type": "Square", "size": 2}]}})");
  folder.Write("outer.json", R"({"type": "Template", "root": {"children": [
      {"template": "square.json", "overrides": [{"type": "Shape", "size": 5}]}]}})");
  Ref<Template> outer = database.Load<Template>("outer.json");
  SceneObject& copy = Instantiate(outer);
  EXPECT_EQ(Child(copy, 0).GetComponent<Square>()->Area(), 25.0f);
}

TEST_F(InstantiateTest, ACopyThatFailsHalfWayLeavesNothingBehind) {
  // The pickup comes before the failing component, which sits two levels down, so there are
  // already finished objects to take back when the copy fails.
  folder.Write("fragile.json", R"({"type": "Template", "root": {"children": [
      {"template": "pickup.json"}, {"children": [{"components": [{"type": "Fragile"}]}]}]}})");
  Ref<Template> fragile = database.Load<Template>("fragile.json");
  SceneObject& parent = engine.CreateObject("parent");
  Fragile::failNext = true;
  EXPECT_THROW(Instantiate(fragile, &parent.GetTransform()), InvalidOperationError);
  // The flag is static and would otherwise carry over into later copies.
  Fragile::failNext = false;
  // Only the parent made by the test remains, and it has no child left from the attempt.
  EXPECT_EQ(engine.ObjectCount(), 1u);
  EXPECT_EQ(parent.GetTransform().ChildCount(), 0u);
  // The failure must not spoil the template: a second copy succeeds and adds its 5 objects to the
  // parent, 6 in all.
  Instantiate(fragile);
  EXPECT_EQ(engine.ObjectCount(), 1u + fragile->ObjectCount());
}

// Values of the kinds a copy takes differently: a list, copied from the template's decoded values; a record, read
// over each instance's own defaults (its serial number, set by the constructor); references into the copy, read for
// each copy.
class Tally : public Component {
 public:
  static const TypeInfo& StaticType() {
    static const TypeInfo type = TypeInfo::Builder<Tally>("Tally")
                                     .Field("counts", &Tally::counts)
                                     .Field("tuning", &Tally::tuning)
                                     .Field("marks", &Tally::marks)
                                     .Build();
    return type;
  }
  // Gives every instance a different count, so a value taken from another instance or from the
  // template shows up.
  Tally() { tuning.count = ++made; }
  std::vector<std::int32_t> counts;
  Tuning tuning;
  std::vector<Ref<Marker>> marks;
  static inline int made = 0;
};

TEST_F(InstantiateTest, EachCopyOwnsItsValuesAndReadsRecordsOverItsOwnDefaults) {
  // Tally is known only to this registry, so the test needs its own database as well. Being
  // static, the registry outlives that database.
  static TypeRegistry registry = [] {
    TypeRegistry made;
    RegisterDataTypes(made);
    made.Register<Marker>();
    made.Register<Tally>();
    return made;
  }();
  folder.Write("tally.json", R"({"type": "Template", "root": {
      "components": [{"type": "Tally", "counts": [1, 2, 3], "tuning": {"scale": 2}, "marks": [{"ref": "m"}]}],
      "children": [{"id": "m", "components": [{"type": "Marker", "label": "m"}]}]}})");
  AssetDatabase own(folder.Path(), registry);
  Ref<Template> tally = own.Load<Template>("tally.json");
  Tally& a = *Instantiate(tally).GetComponent<Tally>();
  Tally& b = *Instantiate(tally).GetComponent<Tally>();
  for (Tally* copy : {&a, &b}) {
    EXPECT_EQ(copy->counts, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(copy->tuning.scale, 2.0f);
    ASSERT_EQ(copy->marks.size(), 1u);
    EXPECT_EQ(copy->marks[0].Get(), Child(copy->GetSceneObject(), 0).GetComponent<Marker>());
  }
  EXPECT_NE(a.tuning.count, b.tuning.count) << "the member the template leaves out is each instance's own";
  // The latest instance holds the latest number. The test compares with the counter, not a fixed
  // number, because other instances may have been made before.
  EXPECT_EQ(b.tuning.count, Tally::made);
  // Growing one copy's list must reach neither the other copy nor the template, from which one
  // more copy is made to check.
  a.counts.push_back(4);
  EXPECT_EQ(b.counts.size(), 3u);
  EXPECT_EQ(Instantiate(tally).GetComponent<Tally>()->counts.size(), 3u) << "the template is unchanged";
}

}  // namespace
}  // namespace datatest
