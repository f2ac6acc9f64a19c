#pragma once
// Lattice noises that repeat with a whole number of cells, so textures built from them tile.

#include <cstdint>

namespace media {

// Gradient noise in about [-1, 1], repeating every periodX by periodY cells.
double GradientNoise(double x, double y, int periodX, int periodY, uint32_t seed);

// Sum of octaves of gradient noise, each twice the frequency and `gain` times the amplitude of the
// one before; normalised to about [-1, 1]. Coordinates are in cells of the first octave.
double Fbm(double x, double y, int periodX, int periodY, int octaves, double gain, uint32_t seed);

// Distances to the nearest and second nearest of one jittered point per cell, and the id of the
// nearest cell; repeating like the noises above.
struct CellSample {
  double nearest;
  double second;
  uint32_t id;
  double centerX, centerY;  // the nearest point, in cell units
};
CellSample CellNoise(double x, double y, int periodX, int periodY, uint32_t seed, double jitter = 0.8);

}  // namespace media
