#include "scenes/particle_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/demo_app.h"
#include "support/recording_device.h"
#include "support/schedule_replay.h"

namespace {

void ExpectPoint(Vec3 actual, Vec3 expected, float tolerance, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

void SkipDraws(int count) {
  for (int i = 0; i < count; ++i) ParticleNumbers.Next();
}

// Every process-wide value of the scene back to a fresh run.
void ResetParticleScene() {
  ParticleNumbers.Restart();
  BurstStartTime = 0.0f;
  for (Particle& p : Particles) p = Particle{};
  for (MeshVertex& v : SpriteVertices) v = MeshVertex{};
}

class ParticleSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetParticleScene();
    scene.Activate(&device);
    device.calls.clear();
  }
  void TearDown() override { ResetParticleScene(); }

  // Every particle a copy of the one given.
  static void FillBurst(const Particle& p) {
    for (Particle& each : Particles) each = p;
  }

  RecordingDevice device;
  ParticleScene scene;
};

TEST(ParticleRandomTest, RunsTheClassicSequenceFromItsFirstValue) {
  ParticleRandom numbers;
  const int first[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (const int expected : first) EXPECT_EQ(numbers.Next(), expected);
  int smallest = 32767, largest = 0;
  for (int i = 0; i < 100000; ++i) {
    const int n = numbers.Next();
    smallest = std::min(smallest, n);
    largest = std::max(largest, n);
  }
  EXPECT_EQ(smallest, 0);
  EXPECT_EQ(largest, 32767);
  numbers.Restart();
  EXPECT_EQ(numbers.Next(), 41);
}

// The first eight numbers of a run: 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358.
TEST(MakeParticleTest, TheFirstParticleOfARun) {
  ParticleNumbers.Restart();
  const Particle p = MakeParticle(4.0f, Vec3(1.0f, 2.0f, 3.0f), Vec3(0.0f, 30.0f, 0.0f));
  // x from the third pair (19169 − 15724), z from the first (41 − 18467); length 15 about the base.
  ExpectPoint(p.velocity, Vec3(1.8768549f, 19.013454f, -10.038586f), 1e-5f, "velocity");
  EXPECT_NEAR(p.lifespan, 3.454329f, 1e-6f);  // 4 × (1 + 0.25 × (11478 − 29358) / 32767)
  ExpectPoint(p.position, Vec3(0.0f, 0.0f, 0.0f), 0.0f, "position");
  ExpectPoint(p.start, Vec3(1.0f, 2.0f, 3.0f), 0.0f, "start");
  EXPECT_EQ(p.age, 0.0f);
  EXPECT_EQ(p.scale, 0.1f);
  EXPECT_EQ(ParticleNumbers.Next(), 26962);  // eight numbers drawn, no more
  ParticleNumbers.Restart();
}

TEST(MakeParticleTest, DirectionsHaveLength15AndAZeroDirectionPointsUp) {
  struct Case {
    int draws[8];
    Vec3 velocity;  // on a base velocity of (1, 2, 3)
    float lifespan;  // of a base lifespan of 2
  };
  const Case cases[] = {
      {{5, 5, 7, 7, 9, 9, 0, 0}, {1, 17, 3}, 2.0f},             // no direction at all: straight up
      {{0, 0, 0, 0, 32767, 0, 32767, 0}, {16, 2, 3}, 2.5f},     // only x, longest life
      {{0, 32767, 0, 0, 0, 0, 0, 32767}, {1, 2, -12}, 1.5f},    // only −z, shortest life
      {{100, 0, 100, 0, 0, 0, 0, 0}, {1, 2 + 15 / std::sqrt(2.0f), 3 + 15 / std::sqrt(2.0f)}, 2.0f},
  };
  for (const Case& c : cases) {
    const Particle p = MakeParticleFromDraws(c.draws, 2.0f, Vec3(0, 0, 0), Vec3(1, 2, 3));
    ExpectPoint(p.velocity, c.velocity, 1e-5f, "velocity");
    EXPECT_FLOAT_EQ(p.lifespan, c.lifespan);
  }
}

TEST_F(ParticleSceneTest, ActivationSetsABlackMaterialAndTheTransformsOnly) {
  const std::vector<RecordedCall> none;
  RecordingDevice fresh;
  ParticleScene activated;
  BurstStartTime = 99.0f;
  EXPECT_EQ(activated.Activate(&fresh), 1);
  EXPECT_EQ(BurstStartTime, 0.0f);
  const std::vector<RecordedCall> expected = {
      {"SetMaterial"},
      {"SetTransform", D3DTRANSFORMSTATE_WORLD},
      {"SetTransform", D3DTRANSFORMSTATE_VIEW},
      {"SetTransform", D3DTRANSFORMSTATE_PROJECTION},
  };
  EXPECT_EQ(fresh.calls, expected);
  const D3DCOLORVALUE black = {0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(&fresh.material.dcvDiffuse, &black, sizeof black), 0);
  EXPECT_EQ(std::memcmp(&fresh.material.dcvAmbient, &black, sizeof black), 0);
  EXPECT_FLOAT_EQ(fresh.transforms[D3DTRANSFORMSTATE_PROJECTION]._33, 5000.0f / 4999.0f);

  // A square of side 28 about the origin, facing −z, the picture upright.
  const MeshVertex sprite[4] = {{-14, -14, 0, 0, 0, 1, 0, 1},
                                {-14, 14, 0, 0, 0, 1, 0, 0},
                                {14, -14, 0, 0, 0, 1, 1, 1},
                                {14, 14, 0, 0, 0, 1, 1, 0}};
  EXPECT_EQ(std::memcmp(SpriteVertices, sprite, sizeof sprite), 0);
}

// Activation makes a burst that is never seen: the first Update, long after time 0, replaces it
// with one made from the 801st number on.
TEST_F(ParticleSceneTest, TheFirstUpdateReplacesTheUnseenBurst) {
  scene.Update(135.0f);
  EXPECT_EQ(BurstStartTime, 135.0f);

  ParticleNumbers.Restart();
  SkipDraws(800);
  for (int i = 0; i < PARTICLE_COUNT; ++i) {
    const Particle expected = MakeParticle(2.0f, Vec3(0, 0, 0), Vec3(0, 5, 0));
    ASSERT_EQ(std::memcmp(&Particles[i], &expected, sizeof expected), 0) << "particle " << i;
  }
  // Its first particle, from 4536, 20783, 18035, 32226, 15185, 7038, 9853, 25629.
  ExpectPoint(Particles[0].velocity, Vec3(5.2996378f, -4.2312698f, -10.568703f), 1e-5f, "first velocity");
  EXPECT_NEAR(Particles[0].lifespan, 1.75927f, 1e-5f);
  for (const Particle& p : Particles) {
    ExpectPoint(p.position, Vec3(0, 0, 0), 0.0f, "new particle");
    EXPECT_EQ(p.age, 0.0f);
    EXPECT_EQ(p.scale, 0.1f);
  }

  // The Render that follows shows all 100 as tiny squares at the origin.
  scene.Render();
  ASSERT_EQ(device.draws.size(), 100u);
  EXPECT_EQ(device.draws[0].world._11, 0.1f);
  EXPECT_EQ(device.draws[0].world._41, 0.0f);
}

TEST_F(ParticleSceneTest, ParticlesFallSlowAndShrinkWithTheirAge) {
  struct Case {
    float sinceBurst;
    Vec3 position;
    float age;
    float scale;
  };
  // Start (0, 0, 0), velocity (1, 2, 3), lifespan 2.
  const Case cases[] = {
      {0.0f, {0, 0, 0}, 0.0f, 0.7788008f},                         // at the start, scale e^−0.25
      {1.0f, {0.6321206f, -14.730540f, -22.585447f}, 0.5f, 0.3678794f},
      {1.5f, {0.7768698f, -20.759585f, -31.822438f}, 0.75f, 0.2096114f},
  };
  for (const Case& c : cases) {
    Particle p{};
    p.velocity = Vec3(1, 2, 3);
    p.lifespan = 2.0f;
    FillBurst(p);
    BurstStartTime = 10.0f;
    scene.Update(10.0f + c.sinceBurst);
    EXPECT_EQ(BurstStartTime, 10.0f) << "a living burst goes on";
    ExpectPoint(Particles[99].position, c.position, 1e-4f, "position");
    EXPECT_FLOAT_EQ(Particles[99].age, c.age);
    EXPECT_NEAR(Particles[99].scale, c.scale, 1e-6f);
  }

  // The start position carries the whole curve.
  Particle p{};
  p.start = Vec3(5, 6, 7);
  p.lifespan = 2.0f;
  FillBurst(p);
  scene.Update(10.0f);
  ExpectPoint(Particles[0].position, Vec3(5, 6, 7), 0.0f, "at a start of its own");
}

// A burst lives as long as its longest-lived particle; the others stop being drawn when their
// own age reaches 1.
TEST_F(ParticleSceneTest, TheNextBurstStartsWhenTheLongestLivedParticleDies) {
  Particle p{};
  p.lifespan = 1.0f;
  FillBurst(p);
  Particles[37].lifespan = 2.3f;
  BurstStartTime = 0.0f;

  scene.Update(2.2f);
  EXPECT_EQ(BurstStartTime, 0.0f);
  scene.Render();
  ASSERT_EQ(device.draws.size(), 1u) << "only the long-lived one is still drawn";
  EXPECT_FLOAT_EQ(device.draws[0].world._11, Particles[37].scale);

  ParticleNumbers.Restart();
  scene.Update(2.3f);  // age exactly 1: finished
  EXPECT_EQ(BurstStartTime, 2.3f);
  ParticleNumbers.Restart();
  const Particle first = MakeParticle(2.0f, Vec3(0, 0, 0), Vec3(0, 5, 0));
  EXPECT_EQ(std::memcmp(&Particles[0], &first, sizeof first), 0);
  EXPECT_EQ(Particles[37].age, 0.0f);

  // The new burst moves from its own start time.
  scene.Update(2.8f);
  EXPECT_FLOAT_EQ(Particles[0].age, 0.5f / Particles[0].lifespan);
  EXPECT_EQ(BurstStartTime, 2.3f);
}

TEST_F(ParticleSceneTest, TheCameraLooksUpFromBelowAndInFront) {
  scene.Update(135.0f);
  Matrix4 expected;
  ASSERT_EQ(BuildLookAt(expected, Vec3(0, -30, -70), Vec3(0, 0, 0), Vec3(0, 0, 0)), S_OK);
  EXPECT_EQ(std::memcmp(&device.transforms[D3DTRANSFORMSTATE_VIEW], &expected, sizeof expected), 0);
  // The up direction BuildLookAt falls back to.
  EXPECT_NEAR(expected._12, 0.0f, 1e-6f);
  EXPECT_NEAR(expected._22, 0.919f, 1e-3f);
  EXPECT_NEAR(expected._32, -0.394f, 1e-3f);
}

TEST_F(ParticleSceneTest, EachLivingParticleIsTheSquareScaledAndMovedAddedWithoutDepth) {
  Particle p{};
  p.lifespan = 2.0f;
  FillBurst(p);
  Particles[1].lifespan = 0.5f;  // dead by then
  Particles[2].velocity = Vec3(10, 0, 0);
  scene.Update(1.0f);
  device.calls.clear();
  scene.Render();

  std::vector<RecordedCall> expected = {
      {"Clear", D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0},
      {"BeginScene"},
      {"SetRenderState", D3DRENDERSTATE_ALPHABLENDENABLE, TRUE},
      {"SetRenderState", D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},
      {"SetRenderState", D3DRENDERSTATE_ZENABLE, D3DZB_FALSE},
      {"SetRenderState", D3DRENDERSTATE_TEXTUREPERSPECTIVE, FALSE},
      {"SetTexture", 0},
  };
  for (int i = 0; i < PARTICLE_COUNT - 1; ++i) {
    expected.push_back({"SetTransform", D3DTRANSFORMSTATE_WORLD});
    expected.push_back({"DrawPrimitive", D3DPT_TRIANGLESTRIP, 4});
  }
  expected.push_back({"EndScene"});
  EXPECT_EQ(device.calls, expected);

  ASSERT_EQ(device.draws.size(), 99u);
  const RecordedDraw& moved = device.draws[1];  // particle 2: particle 1 is skipped
  Matrix4 world = {};
  world._11 = world._22 = Particles[2].scale;
  world._33 = world._44 = 1.0f;
  world._41 = Particles[2].position.x;
  world._42 = Particles[2].position.y;
  world._43 = Particles[2].position.z;
  EXPECT_EQ(std::memcmp(&moved.world, &world, sizeof world), 0);
  EXPECT_NEAR(moved.world._41, 6.321206f, 1e-4f);
  for (const RecordedDraw& draw : device.draws) {
    EXPECT_EQ(draw.vertices, SpriteVertices);
    EXPECT_EQ(draw.vertexFormat, MESH_VERTEX_FORMAT);
  }
}

// The scene sets no state of its own beyond the four it draws with: lighting, the blend factors
// and the texture stage come from the morphing shape scene shown before it.
TEST(ParticleSceneInDemo, AddsItsSquaresWithTheStatesTheSceneBeforeLeaves) {
  const float clocks[] = {OpeningClock, TunnelClock, AsteroidClock, LogoClock, MorphClock};
  RecordingDevice device;
  {
    DemoApp demo;
    demo.device = &device;
    demo.SetupDeviceResources();
    ReplayScheduleBefore(demo, 2, 135.0f);
    ResetParticleScene();
    demo.SceneAt(2).Activate(&device);
    ActiveSceneIndex = 2;
    device.draws.clear();
    demo.AdvanceScene(135.0f);
    demo.DrawScene();
    ActiveSceneIndex = NO_ACTIVE_SCENE;
  }
  ResetParticleScene();
  OpeningClock = clocks[0], TunnelClock = clocks[1], AsteroidClock = clocks[2], LogoClock = clocks[3];
  MorphClock = clocks[4];

  ASSERT_EQ(device.draws.size(), 100u);
  for (const RecordedDraw& draw : device.draws) {
    EXPECT_EQ(draw.renderStates[D3DRENDERSTATE_LIGHTING], DWORD{FALSE});
    EXPECT_EQ(draw.alphaBlendEnable, DWORD{TRUE});
    EXPECT_EQ(draw.sourceBlend, DWORD{D3DBLEND_ONE});
    EXPECT_EQ(draw.destinationBlend, DWORD{D3DBLEND_ONE});
    EXPECT_EQ(draw.renderStates[D3DRENDERSTATE_ZENABLE], DWORD{D3DZB_FALSE});
    EXPECT_EQ(draw.stageStates[D3DTSS_COLORARG1], DWORD{D3DTA_TEXTURE});
    EXPECT_EQ(draw.stageStates[D3DTSS_COLOROP], DWORD{D3DTOP_SELECTARG1});
  }
}

}  // namespace
