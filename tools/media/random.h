/*
 * Supplies repeatable randomness in two forms: Random steps through a sequence from its seed,
 * while the Hash functions keep no state and give the same value for the same cell in whatever
 * order pixels are visited.
 */
#pragma once
// A small deterministic generator (SplitMix64) and integer hashing for noise lattices.

#include <cstdint>

namespace media {

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  // Needs n above 0; the result runs from 0 to n - 1.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }

 private:
  uint64_t state_;
};

inline uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

inline uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
  // Unsigned casts make the products wrap, where signed overflow would be undefined. Hashing y
  // first keeps (x, y) and (y, x) distinct in general.
  return Hash(static_cast<uint32_t>(x) * 0x8DA6B343u ^ Hash(static_cast<uint32_t>(y) * 0xD8163841u ^ seed));
}

// Uniform in [0, 1) from a hash.
inline double HashUnit(uint32_t h) { return static_cast<double>(h) * (1.0 / 4294967296.0); }

}  // namespace media
