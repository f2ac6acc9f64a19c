#include "platform/d3d/texture_sampler.h"

#include "platform/ddraw/surface.h"

namespace {

inline int Wrap(int coordinate, int size, bool powerOfTwo) {
  if (powerOfTwo) return coordinate & (size - 1);
  const int wrapped = coordinate % size;
  return wrapped < 0 ? wrapped + size : wrapped;
}

// Blends two ARGB8888 texels, weight 0..256 towards b, two channels per multiply.
inline std::uint32_t Lerp(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  const std::uint32_t keep = 256 - weight;
  const std::uint32_t redBlue = (((a & 0x00FF00FF) * keep + (b & 0x00FF00FF) * weight) >> 8) & 0x00FF00FF;
  const std::uint32_t alphaGreen = (((a >> 8) & 0x00FF00FF) * keep + ((b >> 8) & 0x00FF00FF) * weight) & 0xFF00FF00;
  return redBlue | alphaGreen;
}

}  // namespace

bool PrepareSampler(Surface* texture, TextureSampler* sampler) {
  if (!texture) return false;
  int rowLength = 0;
  const std::uint32_t* texels = texture->ArgbPixels(&rowLength);
  if (!texels) return false;
  sampler->texels = texels;
  sampler->rowLength = rowLength;
  sampler->width = texture->Width();
  sampler->height = texture->Height();
  sampler->powerOfTwo =
      (sampler->width & (sampler->width - 1)) == 0 && (sampler->height & (sampler->height - 1)) == 0;
  sampler->alphaFill = HasAlpha(texture->Format()) ? 0 : 0xFF000000u;
  return true;
}

void SamplePoint(const TextureSampler& sampler, const std::int32_t* u, const std::int32_t* v, int count,
                 std::uint32_t* texels) {
  const int width = sampler.width, height = sampler.height;
  const bool pow2 = sampler.powerOfTwo;
  for (int i = 0; i < count; ++i) {
    const int x = Wrap(u[i] >> 16, width, pow2);
    const int y = Wrap(v[i] >> 16, height, pow2);
    texels[i] = sampler.texels[y * sampler.rowLength + x] | sampler.alphaFill;
  }
}

void SampleBilinear(const TextureSampler& sampler, const std::int32_t* u, const std::int32_t* v, int count,
                    std::uint32_t* texels) {
  const int width = sampler.width, height = sampler.height;
  const bool pow2 = sampler.powerOfTwo;
  for (int i = 0; i < count; ++i) {
    const int x0 = Wrap(u[i] >> 16, width, pow2);
    const int y0 = Wrap(v[i] >> 16, height, pow2);
    const int x1 = x0 + 1 == width ? 0 : x0 + 1;
    const int y1 = y0 + 1 == height ? 0 : y0 + 1;
    const std::uint32_t fx = (static_cast<std::uint32_t>(u[i]) >> 8) & 0xFF;
    const std::uint32_t fy = (static_cast<std::uint32_t>(v[i]) >> 8) & 0xFF;
    const std::uint32_t* row0 = sampler.texels + y0 * sampler.rowLength;
    const std::uint32_t* row1 = sampler.texels + y1 * sampler.rowLength;
    const std::uint32_t top = Lerp(row0[x0], row0[x1], fx);
    const std::uint32_t bottom = Lerp(row1[x0], row1[x1], fx);
    texels[i] = Lerp(top, bottom, fy) | sampler.alphaFill;
  }
}
