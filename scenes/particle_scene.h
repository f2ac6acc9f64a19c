#pragma once
// Bursts of 100 small glowing squares spraying from a point, falling towards the viewer and
// shrinking as they age, added onto black. A new burst starts when the last square has died.

#include <cstdint>

#include "scenes/scene.h"

struct Particle {
  Vec3 position;  // written by every Update
  Vec3 start;
  Vec3 velocity;  // the burst's base velocity plus a random direction of length 15
  float lifespan;  // seconds
  float age;       // share of the lifespan gone by: the particle has died at 1
  float scale;     // size of the square, written by every Update
};

// The C runtime's rand() as the demo's runtime library computes it, never seeded: the bursts
// are the same in every run, whatever the library of the machine computes. It has no other user.
class ParticleRandom {
 public:
  // 0 to 32767.
  int Next();
  // Back to the state of a fresh run, whose first numbers are 41, 18467, 6334.
  void Restart() { state = 1; }

 private:
  std::uint32_t state = 1;
};

constexpr int PARTICLE_COUNT = 100;

extern ParticleRandom ParticleNumbers;
extern Particle Particles[PARTICLE_COUNT];
extern float BurstStartTime;  // Update time at which the current burst started
extern MeshVertex SpriteVertices[4];

// One particle at its creation, drawing eight numbers from ParticleNumbers.
Particle MakeParticle(float baseLifespan, const Vec3& start, const Vec3& baseVelocity);
// The same from eight numbers already drawn, in the order they were drawn.
Particle MakeParticleFromDraws(const int (&draws)[8], float baseLifespan, const Vec3& start, const Vec3& baseVelocity);

class ParticleScene : public Scene {
 public:
  int Activate(IDirect3DDevice7* activeDevice) override;
  int Update(float time) override;
  int Render() override;
};
