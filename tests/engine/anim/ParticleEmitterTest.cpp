/*
 * Runs a real engine in steps of a fixed length and compares what emitters hold afterwards with
 * values worked out by hand. Most tests get their emitters from one helper, which places an object
 * and sets known emission values; frames then birth, move and age the particles, and the tests
 * read them back. The last test instead builds its emitter from JSON through the type registry and
 * asset database, and checks both the reported problems and the values that remain.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/ParticleEmitter.h"
#include "engine/anim/RegisterAnimTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/MathUtils.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/TypeRegistry.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/ScratchFolder.h"

namespace engine {
namespace {

// Frames of 1/8 s and 8 particles a second: every birth and age is exact in binary.
constexpr double kFrame = 0.125;

class ParticleEmitterTest : public ::testing::Test {
 protected:
  // At 8 births a second and a 1 s life a steady stream holds 8 particles. The zero cone angle
  // sends them all straight along the object's heading at 2 units a second, so a position follows
  // from the age alone.
  ParticleEmitter& Make(const glm::vec3& position = {0, 0, 0}, float heading = 0) {
    SceneObject& object = engine.CreateObject("jet");
    object.GetTransform().SetPositionAndRotation(position, HeadingToRotation(heading));
    auto& emitter = object.AddComponent<ParticleEmitter>();
    emitter.SetRate(8);
    emitter.SetLifetime(1);
    emitter.SetSpeed(2);
    emitter.SetConeAngle(0);
    return emitter;
  }
  // Sorted so that the comparisons don't depend on the order in which the emitter stores its
  // particles.
  static std::vector<float> Ages(const ParticleEmitter& emitter) {
    std::vector<float> ages;
    for (const auto& particle : emitter.Particles()) ages.push_back(particle.age);
    std::sort(ages.begin(), ages.end());
    return ages;
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.RunFrame(kFrame);
  }

  Engine engine;
};

TEST_F(ParticleEmitterTest, AStreamKeepsRateTimesLifetimeParticlesThatDieOutAfterStop) {
  ParticleEmitter& emitter = Make({1, 2, 3}, 90);
  ASSERT_TRUE(emitter.IsPlaying()) << "plays on start by default";
  Frames(1);
  EXPECT_EQ(Ages(emitter), (std::vector<float>{0, 0.125f})) << "the first particle is born at once";
  // 21 frames are 2.625 s. A particle that reaches age 1 is gone, so the oldest one left is 0.875
  // and not 1.
  Frames(20);
  EXPECT_EQ(Ages(emitter), (std::vector<float>{0, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f}));
  for (const auto& particle : emitter.Particles()) {
    const glm::vec3 expected = glm::vec3(1, 2, 3) + glm::vec3(2 * particle.age, 0, 0);  // heading 90 faces +x
    EXPECT_NEAR(glm::distance(particle.position, expected), 0.0f, 1e-5f) << "age " << particle.age;
  }

  emitter.Stop();
  EXPECT_FALSE(emitter.IsPlaying());
  // Half a second more takes the ages 0 to 0.875 to 0.5 to 1.375, and the four that reached 1 or
  // more have died.
  Frames(4);
  EXPECT_EQ(Ages(emitter), (std::vector<float>{0.5f, 0.625f, 0.75f, 0.875f})) << "no births, the old ones age";
  Frames(4);
  EXPECT_EQ(emitter.ParticleCount(), 0u);

  emitter.Play();
  engine.SetTimeScale(0);
  Frames(10);
  EXPECT_EQ(emitter.ParticleCount(), 0u) << "stopped time emits nothing";
  engine.SetTimeScale(1);
  // Playing again starts with a birth at once, as the first start did, but only when time moves:
  // one frame later that particle is 0.125 old and the next has just been born.
  Frames(1);
  EXPECT_EQ(Ages(emitter), (std::vector<float>{0, 0.125f}));
}

TEST_F(ParticleEmitterTest, WorldParticlesStayBehindAndLocalOnesMoveWithTheEmitter) {
  ParticleEmitter& world = Make();
  ParticleEmitter& local = Make();
  local.SetSpace(ParticleEmitter::SimulationSpace::Local);
  local.Play();
  Frames(2);
  for (ParticleEmitter* emitter : {&world, &local}) {
    emitter->GetTransform().SetPositionAndRotation({10, 0, 0}, HeadingToRotation(90));
  }
  Frames(1);
  for (const auto& particle : world.Particles()) {
    // A particle aged exactly 0.125 was born at the end of the second frame, before the move, so
    // it is still checked against the old path along +z.
    if (particle.age < 0.125f) continue;  // born after the move
    EXPECT_NEAR(glm::distance(world.WorldPositionOf(particle), {0, 0, 2 * particle.age}), 0.0f, 1e-5f);
  }
  for (const auto& particle : local.Particles()) {
    // Local particles turn with the emitter, even those born before the move: one aged 0.25 is now
    // at (10.5, 0, 0).
    EXPECT_NEAR(glm::distance(local.WorldPositionOf(particle), {10 + 2 * particle.age, 0, 0}), 0.0f, 1e-5f);
  }
}

TEST_F(ParticleEmitterTest, SizeAndColourFollowTheParticlesLife) {
  ParticleEmitter& emitter = Make();
  emitter.SetStartSize(1);
  emitter.SetEndSize(0);
  emitter.SetStartColor({1, 1, 0, 1});
  emitter.SetEndColor({1, 0, 0, 0});
  // Built by hand, with no frame run: age 0.5 of a 1 s life is half way, so green goes from 1 to
  // 0.5 and alpha from 1 to 0.5.
  const ParticleEmitter::Particle halfway{{0, 0, 0}, {0, 0, 0}, 0.5f};
  EXPECT_FLOAT_EQ(emitter.SizeOf(halfway), 0.5f);
  EXPECT_EQ(emitter.ColorOf(halfway), glm::vec4(1, 0.5f, 0, 0.5f));
}

TEST_F(ParticleEmitterTest, DirectionsSpreadInsideTheCone) {
  ParticleEmitter& emitter = Make();
  emitter.SetConeAngle(30);
  emitter.SetRate(1000);
  emitter.SetMaxParticles(500);
  emitter.Play();
  Frames(1);
  // 1000 a second for 0.125 s is 125 births, plus the one born at once; the limit of 500 is not
  // reached.
  ASSERT_EQ(emitter.ParticleCount(), 126u);
  float widest = 0;
  for (const auto& particle : emitter.Particles()) {
    EXPECT_NEAR(glm::length(particle.velocity), 2.0f, 1e-4f);
    widest = std::max(widest, Angle(particle.velocity, {0, 0, 1}));
  }
  EXPECT_LE(widest, 30.0f + 1e-3f);
  EXPECT_GT(widest, 25.0f) << "they spread over the cone, not along its axis";
}

TEST_F(ParticleEmitterTest, AFullBufferDropsNewParticlesAndNothingIsAllocated) {
  std::vector<ParticleEmitter*> emitters;
  for (int i = 0; i < 4; ++i) {
    ParticleEmitter& emitter = Make({static_cast<float>(i), 0, 0});
    emitter.SetMaxParticles(3);
    emitter.SetRate(100);
    emitter.SetConeAngle(45);
    emitters.push_back(&emitter);
  }
  // One second at 100 births a second fills each buffer of three, so whatever is set up on first
  // use is over before allocations are counted.
  Frames(8);
  std::size_t most = 0;
  testsupport::AllocationScope allocations;
  for (int i = 0; i < 200; ++i) {
    // The first emitter stops and starts every 20 frames, so that switching falls inside the
    // counted stretch too; the others play throughout.
    if (i % 40 == 0) emitters[0]->Stop();
    if (i % 40 == 20) emitters[0]->Play();
    engine.RunFrame(1.0 / 60.0);
    for (ParticleEmitter* emitter : emitters) most = std::max(most, emitter->ParticleCount());
  }
  EXPECT_EQ(allocations.Count(), 0u);
  EXPECT_EQ(most, 3u);
  EXPECT_EQ(emitters[1]->ParticleCount(), 3u);
}

TEST_F(ParticleEmitterTest, DesignerDataIsCheckedAndABadValueFallsBackToItsDefault) {
  const testsupport::ScratchFolder scratch("jetstack-particles");
  const std::filesystem::path& folder = scratch.Path();
  std::ofstream(folder / "flames.json") << R"({"type": "Template", "root": {"name": "Flames", "components": [
    {"type": "ParticleEmitter", "rate": 40, "lifetime": -0.3, "speed": 4, "coneAngle": 200, "startSize": 0.3,
     "endSize": 0.05, "startColor": "#ffd040ff", "endColor": [1, 0.2, 0, 0], "maxParticles": 16,
     "space": "Local", "playOnStart": false, "randomSeed": 7}]}})";
  TypeRegistry registry;
  RegisterDataTypes(registry);
  RegisterAnimTypes(registry);
  AssetDatabase database(folder, registry);
  testsupport::ReportCapture reports;
  SceneObject& flames = Instantiate(database.Load<Template>("flames.json"));
  // The template is loaded and instantiated by now, so the checks below need nothing from the
  // folder.
  std::filesystem::remove_all(folder);

  const auto& emitter = *flames.GetComponent<ParticleEmitter>();
  const std::string owner = "Flames (" + emitter.TypeName() + ")";
  // Both bad values come in a single report, joined by a semicolon.
  ASSERT_EQ(reports.lines.size(), 1u);
  EXPECT_EQ(reports.lines[0], owner + ": ParticleEmitter::SetLifetime(): " + owner +
                                  ": -0.3 is not a time > 0 s; ParticleEmitter::SetConeAngle(): " + owner +
                                  ": 200 is not an angle in [0, 180] degrees");
  // Only the two bad fields take their defaults, 1 s and 15 degrees; the good ones beside them
  // keep the file's values.
  EXPECT_EQ(emitter.Lifetime(), 1.0f);
  EXPECT_EQ(emitter.ConeAngle(), 15.0f);
  EXPECT_EQ(emitter.Rate(), 40.0f);
  EXPECT_EQ(emitter.StartColor(), glm::vec4(1, 208 / 255.0f, 64 / 255.0f, 1));
  EXPECT_EQ(emitter.MaxParticles(), 16);
  EXPECT_EQ(emitter.Space(), ParticleEmitter::SimulationSpace::Local);
  EXPECT_FALSE(emitter.IsPlaying());
  Frames(4);
  EXPECT_EQ(emitter.ParticleCount(), 0u);
}

}  // namespace
}  // namespace engine
