/*
 * Supplies repeatable numbers in two separate ways. Random is a stream: each draw advances its
 * state, so adding or reordering draws changes all later results. The noise functions keep no
 * state; they hash whole-number cell corners with a seed and blend between them, so a point's
 * value doesn't depend on what was asked before.
 */
#pragma once
// A seeded generator and lattice noise of our own: the same numbers on every machine.

#include <cstdint>

#include "tools/geometry/det_math.h"

namespace geometry {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {  // SplitMix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Dropping 11 bits leaves 53, which a double holds exactly, so dividing by 2^53 can't round up
  // to 1.
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
  double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  // Both ends are included: Int(0, 3) takes the remainder by 4. hi must not be below lo; hi = lo -
  // 1 would divide by zero.
  int Int(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1)); }

 private:
  std::uint64_t state_;
};

inline double LatticeValue(std::int64_t x, std::int64_t y, std::int64_t z, std::uint64_t seed) {
  std::uint64_t h = seed ^ 0x51ED270B27A3C4D5ull;
  // Each coordinate is mixed in at a different stage, so swapping x and y changes the hash.
  // Negative coordinates wrap to unsigned, which is well defined.
  h ^= static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull;
  h = (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ull;
  h ^= static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full;
  h = (h ^ (h >> 32)) * 0x94D049BB133111EBull;
  h ^= static_cast<std::uint64_t>(z) * 0x165667B19E3779F9ull;
  h = (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return static_cast<double>(h >> 11) * (2.0 / 9007199254740992.0) - 1.0;  // [-1, 1)
}

// Smooth value noise in [-1, 1].
inline double ValueNoise(double x, double y, double z, std::uint64_t seed) {
  // Floor, not truncation, keeps cells continuous below zero: -0.3 lies in cell -1 at fraction
  // 0.7.
  const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  const auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy),
             iz = static_cast<std::int64_t>(fz);
  const double tx = SmoothStep(0, 1, x - fx), ty = SmoothStep(0, 1, y - fy), tz = SmoothStep(0, 1, z - fz);
  double corners[2][2][2];
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b)
      for (int c = 0; c < 2; ++c) corners[a][b][c] = LatticeValue(ix + a, iy + b, iz + c, seed);
  const double x00 = Lerp(corners[0][0][0], corners[1][0][0], tx), x10 = Lerp(corners[0][1][0], corners[1][1][0], tx);
  const double x01 = Lerp(corners[0][0][1], corners[1][0][1], tx), x11 = Lerp(corners[0][1][1], corners[1][1][1], tx);
  return Lerp(Lerp(x00, x10, ty), Lerp(x01, x11, ty), tz);
}

inline double FractalNoise(double x, double y, double z, int octaves, std::uint64_t seed) {
  double sum = 0, amplitude = 1, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * ValueNoise(x, y, z, seed + static_cast<std::uint64_t>(i) * 1013);
    norm += amplitude;
    amplitude *= 0.5;
    x *= 2.03; y *= 2.03; z *= 2.03;
  }
  // Dividing by the summed amplitudes (1.75 for three octaves) keeps the range of a single octave.
  // At least one octave is needed, or this is 0 / 0.
  return sum / norm;
}

}  // namespace geometry
