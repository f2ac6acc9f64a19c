#include <algorithm>
#include <cmath>

#include "tools/media/exact_math.h"
#include "tools/media/noise.h"
#include "tools/media/random.h"
#include "tools/media/relief.h"
#include "tools/media/textures.h"

namespace media {

namespace {

// A wall of stone blocks laid in courses; every course is cut into blocks of random widths that
// add up to the picture's width, so the wall repeats both ways.
struct Masonry {
  struct Course {
    int top, height, offset;
    std::vector<int> widths;
  };
  std::vector<Course> courses;
  int size;

  Masonry(int size, const std::vector<int>& heights, uint64_t seed) : size(size) {
    Random random(seed);
    int top = 0;
    for (int h : heights) {
      Course course{top, h, random.Below(size), {}};
      int left = size;
      while (left > 0) {
        int w = 48 + random.Below(56);
        if (left - w < 40) w = left;
        course.widths.push_back(w);
        left -= w;
      }
      courses.push_back(course);
      top += h;
    }
  }

  struct Cell {
    double edgeDistance;  // to the nearest joint, in pixels
    uint32_t block;       // which block, for its own colour
    double localY;        // 0 at the block's top, 1 at its bottom
  };
  Cell Locate(double x, double y) const {
    const Course* course = &courses.back();
    for (const Course& c : courses)
      if (y >= c.top && y < c.top + c.height) course = &c;
    double lx = std::fmod(x - course->offset + 4.0 * size, double(size));
    size_t index = 0;
    while (index + 1 < course->widths.size() && lx >= course->widths[index]) lx -= course->widths[index++];
    const double ly = y - course->top;
    const double d = std::min({lx, course->widths[index] - lx, ly, course->height - ly});
    return {d, Hash(uint32_t(course->top * 131 + int(index))), ly / course->height};
  }
};

}  // namespace

Image MakeWeatheredWall() {
  constexpr int kSize = 256;
  const Masonry wall(kSize, {46, 54, 38, 62, 56}, 0x3A11);
  HeightField height(kSize, kSize);
  Image albedo(kSize, kSize);
  std::vector<double> mortar(kSize * kSize);

  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double u = (x + 0.5) / kSize, v = (y + 0.5) / kSize;
      // Ragged joints: push the sampling point around before finding the block.
      const double jx = 3.0 * Fbm(u * 8, v * 8, 8, 8, 3, 0.5, 11);
      const double jy = 3.0 * Fbm(u * 8, v * 8, 8, 8, 3, 0.5, 12);
      const Masonry::Cell cell = wall.Locate(x + 0.5 + jx, y + 0.5 + jy);
      const double grain = Fbm(u * 16, v * 16, 16, 16, 5, 0.55, 13);
      const double pits = Fbm(u * 48, v * 48, 48, 48, 2, 0.5, 14);
      // Chipped corners: where coarse noise is high the bevel starts further in.
      const double chip = std::max(0.0, Fbm(u * 12, v * 12, 12, 12, 3, 0.5, 15)) * 10.0;
      const double bevel = SmoothStep(1.0, 8.0 + chip, cell.edgeDistance);
      const double isMortar = 1.0 - SmoothStep(1.2, 2.6, cell.edgeDistance);
      mortar[size_t(y) * kSize + x] = isMortar;
      height.At(x, y) = bevel * (1.0 + 0.35 * grain) - 0.25 * std::abs(pits) * bevel + 0.08 * grain;

      const double blockTone = HashUnit(cell.block);
      Color stone = Lerp(Hex(0x8C8474), Hex(0x6E6C68), blockTone);
      stone = Lerp(stone, Hex(0x9A8466), 0.35 * HashUnit(Hash(cell.block)));
      stone = stone * (0.85 + 0.3 * grain);
      // Rain streaks run down from the top of each block.
      const double streak = Fbm(u * 32, v * 2, 32, 2, 3, 0.5, 16);
      stone = stone * (1.0 - 0.28 * SmoothStep(0.1, 0.6, streak) * (0.4 + 0.6 * cell.localY));
      // Lichen gathers low on the blocks.
      const double lichen = SmoothStep(0.15, 0.45, Fbm(u * 10, v * 10, 10, 10, 4, 0.6, 17) + 0.35 * cell.localY - 0.2);
      stone = Lerp(stone, Hex(0x5E6B3A) * (0.8 + 0.4 * grain), 0.55 * lichen);
      // Hairline cracks where a ridged noise folds to zero.
      const double crackNoise = std::abs(Fbm(u * 6, v * 6, 6, 6, 4, 0.5, 18));
      const double crack = (1.0 - SmoothStep(0.0, 0.03, crackNoise)) * bevel *
                           SmoothStep(0.2, 0.5, Fbm(u * 3, v * 3, 3, 3, 2, 0.5, 19) + 0.3);
      stone = stone * (1.0 - 0.6 * crack);
      height.At(x, y) -= 0.4 * crack;
      const Color joint = Hex(0x3B3631) * (0.8 + 0.4 * pits);
      albedo.At(x, y) = Lerp(stone, joint, isMortar);
    }
  }

  return LightSurface(albedo, height, 6.0, 0.35, 0.75);
}

Image MakeCeiling() {
  // Four sunken coffers in a grid of beams, dark stone with a warm cast.
  constexpr int kSize = 128;
  HeightField height(kSize, kSize);
  Image albedo(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double u = (x + 0.5) / kSize, v = (y + 0.5) / kSize;
      const double cx = std::fmod(x + 0.5, 64.0), cy = std::fmod(y + 0.5, 64.0);
      const double edge = std::min({cx, 64.0 - cx, cy, 64.0 - cy});
      // Stepped profile: beam, two steps down, then the coffer's flat floor.
      const double steps = 1.0 - 0.35 * SmoothStep(5.0, 6.5, edge) - 0.35 * SmoothStep(11.0, 12.5, edge) -
                           0.3 * SmoothStep(17.0, 18.5, edge);
      const double grain = Fbm(u * 8, v * 8, 8, 8, 5, 0.55, 31);
      height.At(x, y) = steps + 0.06 * grain;
      const double inner = SmoothStep(16.0, 30.0, edge);
      Color c = Lerp(Hex(0x6A5A4A), Hex(0x3A3230), inner) * (0.85 + 0.3 * grain);
      // A gilded rosette in the middle of each coffer.
      const double r = std::sqrt((cx - 32) * (cx - 32) + (cy - 32) * (cy - 32));
      const double petals = 0.5 + 0.5 * Cos(8.0 * Atan2(cy - 32, cx - 32));
      const double rosette = 1.0 - SmoothStep(5.0 + 3.0 * petals, 7.0 + 3.0 * petals, r);
      c = Lerp(c, Hex(0xB08A3E) * (0.8 + 0.3 * grain), rosette);
      height.At(x, y) += 0.25 * rosette * (1.0 - r / 10.0);
      albedo.At(x, y) = c;
    }
  return LightSurface(albedo, height, 10.0, 0.3, 0.8);
}

Image MakeFloorTiles() {
  // Irregular flagstones from a cell pattern, grey-blue slate with dark grout.
  constexpr int kSize = 128;
  HeightField height(kSize, kSize);
  Image albedo(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double u = (x + 0.5) / kSize, v = (y + 0.5) / kSize;
      const CellSample cell = CellNoise(u * 4, v * 4, 4, 4, 41, 0.7);
      const double gap = (cell.second - cell.nearest) * 32.0;  // roughly pixels to the joint
      const double grain = Fbm(u * 8, v * 8, 8, 8, 5, 0.55, 42);
      const double stone = SmoothStep(0.8, 4.0, gap);
      height.At(x, y) = stone * (1.0 + 0.2 * grain) + 0.05 * grain;
      const double tone = HashUnit(cell.id);
      Color c = Lerp(Hex(0x5C6670), Hex(0x7A7468), tone) * (0.8 + 0.35 * grain);
      c = c * (0.9 + 0.15 * SmoothStep(-0.2, 0.4, Fbm(u * 24, v * 24, 24, 24, 2, 0.5, 43)));
      albedo.At(x, y) = Lerp(Hex(0x24211F), c, stone);
    }
  return LightSurface(albedo, height, 5.0, 0.35, 0.75);
}

Image MakeHengeGround() {
  // Trodden earth with moss and half-buried pebbles.
  constexpr int kSize = 256;
  HeightField height(kSize, kSize);
  Image albedo(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double u = (x + 0.5) / kSize, v = (y + 0.5) / kSize;
      const double soil = Fbm(u * 8, v * 8, 8, 8, 6, 0.55, 51);
      const double moss = SmoothStep(-0.05, 0.25, Fbm(u * 5, v * 5, 5, 5, 5, 0.6, 52));
      const CellSample pebble = CellNoise(u * 14, v * 14, 14, 14, 53, 0.9);
      const bool hasPebble = HashUnit(pebble.id) < 0.3;
      const double pebbleSize = 0.15 + 0.22 * HashUnit(Hash(pebble.id)) + 0.06 * Fbm(u * 40, v * 40, 40, 40, 2, 0.5, 55);
      const double inPebble = hasPebble ? 1.0 - SmoothStep(pebbleSize - 0.06, pebbleSize, pebble.nearest) : 0.0;
      const double dome = hasPebble ? std::sqrt(std::max(0.0, 1.0 - (pebble.nearest / pebbleSize) * (pebble.nearest / pebbleSize))) : 0.0;
      const double blades = Fbm(u * 64, v * 64, 64, 64, 2, 0.5, 54);
      height.At(x, y) = 0.3 * soil + moss * 0.25 * blades + inPebble * 0.35 * dome;
      Color ground = Lerp(Hex(0x4A3A2A), Hex(0x6B5640), 0.5 + 0.5 * soil);
      ground = Lerp(ground, Lerp(Hex(0x3E5A2A), Hex(0x6F8A3A), 0.5 + 0.5 * blades), moss);
      const Color stone = Lerp(Hex(0x77736C), Hex(0x9B968C), HashUnit(Hash(pebble.id + 7))) * (0.85 + 0.3 * soil);
      albedo.At(x, y) = Lerp(ground, stone, inPebble);
    }
  return LightSurface(albedo, height, 8.0, 0.4, 0.7);
}

}  // namespace media
