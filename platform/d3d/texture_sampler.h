#pragma once
// Texture sampling: point and bilinear filtering of ARGB8888 texels with wrap addressing.
// Coordinates are 16.16 fixed point in texels; for bilinear filtering they already include the
// half-texel shift, so that texel centres sit at whole numbers.

#include <cstdint>

class Surface;

struct TextureSampler {
  const std::uint32_t* texels = nullptr;  // Surface::WrappedArgbTexels
  const std::uint8_t* quads = nullptr;    // Surface::BilinearQuads, where the filter needs them
  int rowLength = 0;                      // width + 1
  int width = 0, height = 0;
  bool powerOfTwo = false;
  double inverseWidth = 0.0, inverseHeight = 0.0;

  // The texel column or row a coordinate's integer part falls on, repeating the texture.
  int WrapX(std::int32_t u) const { return Wrap(u >> 16, width); }
  int WrapY(std::int32_t v) const { return Wrap(v >> 16, height); }

 private:
  int Wrap(int coordinate, int size) const {
    if (powerOfTwo) return coordinate & (size - 1);
    const int wrapped = coordinate % size;
    return wrapped < 0 ? wrapped + size : wrapped;
  }
};

// False when texture is null or cannot be sampled (a depth surface).
bool PrepareSampler(Surface* texture, bool bilinear, TextureSampler* sampler);

void SamplePoint(const TextureSampler& sampler, const std::int32_t* u, const std::int32_t* v, int count,
                 std::uint32_t* texels);
void SampleBilinear(const TextureSampler& sampler, const std::int32_t* u, const std::int32_t* v, int count,
                    std::uint32_t* texels);
