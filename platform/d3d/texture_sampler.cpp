/*
 * Fetches ARGB8888 texels for runs of 16.16 coordinates, either the texel a coordinate falls on or
 * a weighted blend of four. PrepareSampler must succeed first, since both sampling functions index
 * through its row length and wrap by its sizes without checks.
 */
#include "platform/d3d/texture_sampler.h"

#include "platform/ddraw/surface.h"

namespace {

// Blends two ARGB8888 texels, weight 0..256 towards b, rounded, two channels per multiply.
inline std::uint32_t Lerp(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  constexpr std::uint32_t kHalf = 0x00800080;
  const std::uint32_t keep = 256 - weight;
  // Each channel has 16 bits to itself, and 255 · 256 + 128 = 65408 still fits, so nothing carries
  // into its neighbour.
  const std::uint32_t redBlue = (((a & 0x00FF00FF) * keep + (b & 0x00FF00FF) * weight + kHalf) >> 8) & 0x00FF00FF;
  const std::uint32_t alphaGreen =
      (((a >> 8) & 0x00FF00FF) * keep + ((b >> 8) & 0x00FF00FF) * weight + kHalf) & 0xFF00FF00;
  return redBlue | alphaGreen;
}

}  // namespace

bool PrepareSampler(Surface* texture, bool bilinear, TextureSampler* sampler) {
  if (!texture) return false;
  const std::uint32_t* texels = texture->WrappedArgbTexels();
  if (!texels) return false;
  sampler->texels = texels;
  sampler->quads = bilinear ? texture->BilinearQuads() : nullptr;
  sampler->width = texture->Width();
  sampler->height = texture->Height();
  // The extra column lets bilinear sampling read top[1] at the last column without wrapping again;
  // the row below the last one is read the same way.
  sampler->rowLength = sampler->width + 1;
  sampler->inverseWidth = 1.0 / sampler->width;
  sampler->inverseHeight = 1.0 / sampler->height;
  sampler->powerOfTwo =
      (sampler->width & (sampler->width - 1)) == 0 && (sampler->height & (sampler->height - 1)) == 0;
  return true;
}

void SamplePoint(const TextureSampler& sampler, const std::int32_t* u, const std::int32_t* v, int count,
                 std::uint32_t* texels) {
  for (int i = 0; i < count; ++i)
    texels[i] = sampler.texels[sampler.WrapY(v[i]) * sampler.rowLength + sampler.WrapX(u[i])];
}

void SampleBilinear(const TextureSampler& sampler, const std::int32_t* u, const std::int32_t* v, int count,
                    std::uint32_t* texels) {
  for (int i = 0; i < count; ++i) {
    const std::uint32_t* top = sampler.texels + sampler.WrapY(v[i]) * sampler.rowLength + sampler.WrapX(u[i]);
    const std::uint32_t* bottom = top + sampler.rowLength;
    // The top 8 fraction bits: −0.25 is 0xFFFFC000, which wraps to the last column with weight 192
    // towards its right neighbour.
    const std::uint32_t fx = (static_cast<std::uint32_t>(u[i]) >> 8) & 0xFF;
    const std::uint32_t fy = (static_cast<std::uint32_t>(v[i]) >> 8) & 0xFF;
    const std::uint32_t left = Lerp(top[0], bottom[0], fy);
    const std::uint32_t right = Lerp(top[1], bottom[1], fy);
    texels[i] = Lerp(left, right, fx);
  }
}
