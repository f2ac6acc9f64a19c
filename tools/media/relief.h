#pragma once
// Lighting of a height field, the way surfaces get depth without a 3D renderer.

#include <cstddef>
#include <vector>

#include "tools/media/image.h"

namespace media {

class HeightField {
 public:
  HeightField(int width, int height) : width_(width), height_(height), values_(size_t(width) * height) {}
  double& At(int x, int y) { return values_[size_t(y) * width_ + x]; }
  double At(int x, int y) const { return values_[size_t(y) * width_ + x]; }
  // Wrapping lookup, for tiling surfaces.
  double Wrapped(int x, int y) const {
    return At(((x % width_) + width_) % width_, ((y % height_) + height_) % height_);
  }
  // Diffuse light for a light from the upper left (the usual direction on pictures), 1 on flat ground.
  // `depth` scales heights into pixel units.
  double Light(int x, int y, double depth) const;

 private:
  int width_, height_;
  std::vector<double> values_;
};

// albedo · (ambient + diffuse · Light(depth)) at every pixel: a surface lit by its height field.
Image LightSurface(const Image& albedo, const HeightField& height, double depth, double ambient, double diffuse);

}  // namespace media
