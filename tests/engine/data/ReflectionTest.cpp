/*
 * Checks the tables that describe a class's fields at run time, and the registry that finds and
 * creates types by name. Two small components, one derived from the other, each build their table
 * once in StaticType(). The tests then read that table for order, kinds and markers, use it to
 * reach members of a live object, and register it. Several checks go through the derived table on
 * purpose, because inherited fields must work there as well.
 */
#include <gtest/gtest.h>

#include "engine/data/Reflection.h"

namespace engine {
namespace {

class Mover : public Component {
 public:
  static const TypeInfo& StaticType();
  float speed = 2.5f;
  glm::vec3 offset{0, 1, 0};

 private:
  // Private, yet StaticType() can take its address because it is a member of the class.
  int secret = 7;
};

class FastMover : public Mover {
 public:
  static const TypeInfo& StaticType();
  bool boost = false;
};

// The static local is built on the first call and keeps one address from then on, which lets the
// registry tests compare types by pointer.
const TypeInfo& Mover::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<Mover>("Mover")
                                   .Field("speed", &Mover::speed, FloatFromConfiguratorAttribute("Speed"),
                                          SliderFloatFromConfiguratorAttribute("Speed slider", 0.0f, 10.0f))
                                   .Field("offset", &Mover::offset, Vector3FromConfiguratorAttribute())
                                   .PrivateField("secret", &Mover::secret)
                                   .Build();
  return type;
}

// Lists only its own field; speed and offset enter the table through Base<Mover>().
const TypeInfo& FastMover::StaticType() {
  static const TypeInfo type = TypeInfo::Builder<FastMover>("FastMover")
                                   .Base<Mover>()
                                   .Field("boost", &FastMover::boost, BoolFromConfiguratorAttribute("Boost"))
                                   .Build();
  return type;
}

// Keeps the order of the table, since the order itself is under test.
std::vector<std::string> FieldNames(const TypeInfo& type) {
  std::vector<std::string> names;
  for (const FieldInfo& field : type.Fields()) names.push_back(field.Name());
  return names;
}

// "secret" shows in Mover's own table but is left out of the one FastMover inherits.
TEST(ReflectionTest, OwnFieldsComeFirstThenInheritedOnesWithoutPrivateFields) {
  EXPECT_EQ(FieldNames(Mover::StaticType()), (std::vector<std::string>{"speed", "offset", "secret"}));
  EXPECT_EQ(FieldNames(FastMover::StaticType()), (std::vector<std::string>{"boost", "speed", "offset"}));
}

// The builder calls above name no kind; it follows from the member pointer, so a bool member gives
// FieldKind::Bool.
TEST(ReflectionTest, KindsAreDeducedFromTheMemberType) {
  const TypeInfo& type = FastMover::StaticType();
  EXPECT_EQ(type.FindField("boost")->Kind(), FieldKind::Bool);
  EXPECT_EQ(type.FindField("speed")->Kind(), FieldKind::Float);
  EXPECT_EQ(type.FindField("offset")->Kind(), FieldKind::Vector3);
  EXPECT_EQ(type.GetCategory(), TypeInfo::Category::Component);
  EXPECT_TRUE(type.DerivesFrom(Mover::StaticType()));
  EXPECT_FALSE(Mover::StaticType().DerivesFrom(type));
}

TEST(ReflectionTest, MarkersKeepTheirOrderAndParameters) {
  const FieldInfo& speed = *FastMover::StaticType().FindField("speed");
  ASSERT_EQ(speed.Markers().size(), 2u);
  // Markers are held through a base class, so the concrete type is found by a dynamic cast.
  auto* first = dynamic_cast<const ConfiguratorAttribute*>(speed.Markers()[0].get());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Name, "Speed");
  EXPECT_NE(dynamic_cast<const FloatFromConfiguratorAttribute*>(first), nullptr);
  auto* slider = speed.FindMarker<SliderFloatFromConfiguratorAttribute>();
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->Min, 0.0f);
  EXPECT_EQ(slider->Max, 10.0f);
  // FindMarker also matches by base class: it finds the Vector3 marker when asked for
  // ConfiguratorAttribute. A marker made without a name has an empty one.
  EXPECT_EQ(FastMover::StaticType().FindField("offset")->FindMarker<ConfiguratorAttribute>()->Name, "");
}

TEST(ReflectionTest, ReadsAndWritesFieldsOfAnInstanceThroughTheDerivedTable) {
  FastMover mover;
  // Access goes through the Object base, so the field must find its member from a base reference.
  Object& object = mover;
  const FieldInfo& speed = *FastMover::StaticType().FindField("speed");
  EXPECT_EQ(speed.Get<float>(object), 2.5f);
  speed.Set(object, 4.0f);
  EXPECT_EQ(mover.speed, 4.0f);
  FastMover::StaticType().FindField("offset")->Set(object, glm::vec3(1, 2, 3));
  EXPECT_EQ(mover.offset, glm::vec3(1, 2, 3));
}

TEST(ReflectionTest, WrongValueTypeOrWrongObjectIsATypeError) {
  FastMover mover;
  const FieldInfo& speed = *FastMover::StaticType().FindField("speed");
  EXPECT_THROW(speed.Get<int>(mover), TypeError);
  try {
    // An int is not converted to float. The message names Mover, which declares the field,
    // although the lookup went through FastMover.
    speed.Set(mover, 3);
    FAIL();
  } catch (const TypeError& e) {
    EXPECT_STREQ(e.what(), "FieldInfo: field 'speed' of Mover holds float, not int");
  }
  // A plain Mover has no "boost" member, so the object's type must be checked before anything is
  // read.
  Mover plain;
  EXPECT_THROW(FastMover::StaticType().FindField("boost")->Get<bool>(plain), TypeError);
}

TEST(ReflectionTest, RegistryFindsAndCreatesByName) {
  TypeRegistry registry;
  registry.Register<Mover>();
  registry.Register<FastMover>();
  registry.Register<FastMover>();  // twice is harmless
  EXPECT_EQ(registry.Find("FastMover"), &FastMover::StaticType());
  EXPECT_EQ(registry.Find(typeid(Mover)), &Mover::StaticType());
  EXPECT_EQ(registry.Find("Nope"), nullptr);
  std::unique_ptr<Object> made = registry.Create("FastMover");
  ASSERT_NE(dynamic_cast<FastMover*>(made.get()), nullptr);
  // FindFor goes by the object's real type, not by the Object pointer it is held through.
  EXPECT_EQ(registry.FindFor(*made), &FastMover::StaticType());
  EXPECT_THROW(registry.Create("Nope"), InvalidOperationError);
}

TEST(ReflectionTest, AnotherTypeUnderATakenNameIsRefused) {
  // Describes FastMover under the name "Mover". Registering one type twice is accepted, but a
  // second type under a used name is an error, since lookup by name would become ambiguous.
  static const TypeInfo impostor = TypeInfo::Builder<FastMover>("Mover").Build();
  TypeRegistry registry;
  registry.Register<Mover>();
  EXPECT_THROW(registry.Add(impostor), InvalidOperationError);
}

}  // namespace
}  // namespace engine
