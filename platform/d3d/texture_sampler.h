#pragma once
// Texture sampling: point and bilinear filtering of ARGB8888 texels with wrap addressing.
// Coordinates are 16.16 fixed point in texels; for bilinear filtering they already include the
// half-texel shift, so that texel centres sit at whole numbers.

#include <cstdint>

class Surface;

struct TextureSampler {
  const std::uint32_t* texels = nullptr;  // Surface::WrappedArgbTexels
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
bool PrepareSampler(Surface* texture, TextureSampler* sampler);

void SamplePoint(const TextureSampler& sampler, const std::int32_t* u, const std::int32_t* v, int count,
                 std::uint32_t* texels);
void SampleBilinear(const TextureSampler& sampler, const std::int32_t* u, const std::int32_t* v, int count,
                    std::uint32_t* texels);

#if defined(__SSE2__)
#include <emmintrin.h>

// One texel with its four channels in the low four 16-bit lanes (blue, green, red, alpha).
inline __m128i SamplePointLanes(const TextureSampler& sampler, std::int32_t u, std::int32_t v) {
  const std::uint32_t texel = sampler.texels[sampler.WrapY(v) * sampler.rowLength + sampler.WrapX(u)];
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(texel)), _mm_setzero_si128());
}

inline __m128i SampleBilinearLanes(const TextureSampler& sampler, std::int32_t u, std::int32_t v) {
  const std::uint32_t* top = sampler.texels + sampler.WrapY(v) * sampler.rowLength + sampler.WrapX(u);
  const std::uint32_t* bottom = top + sampler.rowLength;
  const __m128i zero = _mm_setzero_si128();
  // A texel and its right neighbour side by side: lanes 0-3 left, 4-7 right.
  const __m128i upper = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)), zero);
  const __m128i lower = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)), zero);
  const int fy = (v >> 8) & 0xFF, fx = (u >> 8) & 0xFF;
  // Each product stays below 2^16: 255 · 256.
  __m128i blended = _mm_add_epi16(_mm_mullo_epi16(upper, _mm_set1_epi16(static_cast<short>(256 - fy))),
                                  _mm_mullo_epi16(lower, _mm_set1_epi16(static_cast<short>(fy))));
  blended = _mm_srli_epi16(blended, 8);
  const __m128i weights = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - fx)),
                                             _mm_set1_epi16(static_cast<short>(fx)));
  blended = _mm_mullo_epi16(blended, weights);
  blended = _mm_add_epi16(blended, _mm_srli_si128(blended, 8));
  return _mm_srli_epi16(blended, 8);
}
#endif
