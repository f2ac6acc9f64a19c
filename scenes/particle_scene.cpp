#include "scenes/particle_scene.h"

#include <cmath>

#include "assets/texture_registry.h"
#include "scenes/scene_steps.h"

ParticleRandom ParticleNumbers;
Particle Particles[PARTICLE_COUNT] = {};
float BurstStartTime = 0.0f;
MeshVertex SpriteVertices[4] = {};

namespace {

constexpr float kUnitStep = 3.0518509e-5f;  // 1/32767: a difference of two draws over [−1, 1]
constexpr float kSpeed = 15.0f;
constexpr float kGravity = -9.8f;
constexpr float kDriftTowardsViewer = -15.0f;
constexpr float kSpriteHalfSide = 14.0f;

void MakeBurst(float baseLifespan, const Vec3& baseVelocity) {
  for (Particle& particle : Particles) particle = MakeParticle(baseLifespan, Vec3(0.0f, 0.0f, 0.0f), baseVelocity);
}

}  // namespace

int ParticleRandom::Next() {
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7FFFu);
}

Particle MakeParticle(float baseLifespan, const Vec3& start, const Vec3& baseVelocity) {
  // Drawn one by one: the order of the draws fixes the pattern.
  int draws[8];
  for (int& number : draws) number = ParticleNumbers.Next();
  return MakeParticleFromDraws(draws, baseLifespan, start, baseVelocity);
}

Particle MakeParticleFromDraws(const int (&r)[8], float baseLifespan, const Vec3& start, const Vec3& baseVelocity) {
  const float d1 = static_cast<float>(r[0] - r[1]) * kUnitStep;
  const float d2 = static_cast<float>(r[2] - r[3]) * kUnitStep;
  const float d3 = static_cast<float>(r[4] - r[5]) * kUnitStep;
  const float length = std::sqrt(d3 * d3 + d2 * d2 + d1 * d1);

  Particle particle;
  if (length > 0.0f) {
    // x takes the third pair of draws and z the first.
    particle.velocity = Vec3(baseVelocity.x + kSpeed * d3 / length, baseVelocity.y + kSpeed * d2 / length,
                             baseVelocity.z + kSpeed * d1 / length);
  } else {
    // Three equal pairs give no direction: straight up.
    particle.velocity = Vec3(baseVelocity.x, baseVelocity.y + kSpeed, baseVelocity.z);
  }
  particle.lifespan = baseLifespan * (1.0f + 0.25f * static_cast<float>(r[6] - r[7]) * kUnitStep);
  particle.position = Vec3(0.0f, 0.0f, 0.0f);
  particle.start = start;
  particle.age = 0.0f;
  particle.scale = 0.1f;
  return particle;
}

int ParticleScene::Activate(IDirect3DDevice7* activeDevice) {
  device = activeDevice;
  BurstStartTime = 0.0f;
  // Long dead by the first Update, which replaces it at once: only its draws from the
  // generator leave a mark.
  MakeBurst(4.0f, Vec3(0.0f, 30.0f, 0.0f));

  const float h = kSpriteHalfSide;
  SpriteVertices[0] = MeshVertex{-h, -h, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f};
  SpriteVertices[1] = MeshVertex{-h, h, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  SpriteVertices[2] = MeshVertex{h, -h, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
  SpriteVertices[3] = MeshVertex{h, h, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f};

  D3DMATERIAL7 material;
  InitMaterial(material, 0.0f, 0.0f, 0.0f, 1.0f);
  device->SetMaterial(&material);

  SetStartTransforms(5000.0f);
  return 1;
}

int ParticleScene::Update(float time) {
  // Below and in front of the burst; the null up vector makes BuildLookAt choose one.
  eye = Vec3(0.0f, -30.0f, -70.0f);
  target = Vec3(0.0f, 0.0f, 0.0f);
  up = Vec3(0.0f, 0.0f, 0.0f);

  // The closed form of motion under a constant pull through a medium that slows it.
  const float dt = time - BurstStartTime;
  const float q = 1.0f - std::exp(-dt);
  const float fallY = kGravity * dt;
  const float fallZ = kDriftTowardsViewer * dt;
  bool allFinished = true;
  for (Particle& p : Particles) {
    p.position.x = (p.start.x + 0.0f) + q * p.velocity.x;
    p.position.y = (p.start.y + fallY) + q * (p.velocity.y + kGravity);
    p.position.z = (p.start.z + fallZ) + q * (p.velocity.z + kDriftTowardsViewer);
    p.age = dt / p.lifespan;
    const float a = p.age + 0.5f;
    p.scale = std::exp(-(a * a));
    if (p.age < 1.0f) allFinished = false;
  }
  if (allFinished) {
    BurstStartTime = time;
    MakeBurst(2.0f, Vec3(0.0f, 5.0f, 0.0f));
  }

  SetViewFromCamera();
  return 0;
}

int ParticleScene::Render() {
  if (!BeginFrame()) return 0;

  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
  device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, FALSE);
  device->SetTexture(0, GetTextureSurface("Droid.bmp"));
  for (const Particle& p : Particles) {
    if (!(p.age < 1.0f)) continue;
    world = IDENTITY_MATRIX;
    world._11 = p.scale;
    world._22 = p.scale;
    world._41 = p.position.x;
    world._42 = p.position.y;
    world._43 = p.position.z;
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, MESH_VERTEX_FORMAT, SpriteVertices, 4, 0);
  }

  device->EndScene();
  return 0;
}
