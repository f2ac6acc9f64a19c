#pragma once
// Texture sampling: point and bilinear filtering of ARGB8888 texels with wrap addressing.
// Coordinates are 16.16 fixed point in texels; for bilinear filtering they already include the
// half-texel shift, so that texel centres sit at whole numbers.

#include <cstdint>

class Surface;

struct TextureSampler {
  const std::uint32_t* texels = nullptr;
  int rowLength = 0;  // texels from one row to the next
  int width = 0, height = 0;
  bool powerOfTwo = false;
  std::uint32_t alphaFill = 0;  // ORed into every result: opaque alpha for formats without one
};

// False when texture is null or cannot be sampled (a depth surface).
bool PrepareSampler(Surface* texture, TextureSampler* sampler);

void SamplePoint(const TextureSampler& sampler, const std::int32_t* u, const std::int32_t* v, int count,
                 std::uint32_t* texels);
void SampleBilinear(const TextureSampler& sampler, const std::int32_t* u, const std::int32_t* v, int count,
                    std::uint32_t* texels);
