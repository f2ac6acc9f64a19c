#pragma once
// Pixel operations on a run of up to kPixelRun pixels of one row: the depth test and write,
// combining texture and vertex colours (texture stage 0), blending with the target, dithering
// and packing into the target's format.

#include <cstdint>

#include "platform/d3d/d3d_types.h"
#include "platform/ddraw/pixel_format.h"

constexpr int kPixelRun = 16;
using PixelMask = std::uint32_t;  // bit i: pixel i of the run is still drawn

struct DepthState {
  bool test = false, write = false;
  D3DCMPFUNC compare = D3DCMP_LESSEQUAL;
  PixelFormat format = PixelFormat::Unknown;  // Depth16 or Depth32
  // Read like OutputState::buffer: readable up to 60 bytes past its last row.
  std::uint8_t* buffer = nullptr;
  int pitch = 0;
};

// Depth values run from 0 to 65535 or 2³² − 1. Writes the depth of passing pixels when writing is
// on and returns the pixels that pass.
PixelMask TestDepth(const DepthState& state, int x, int y, const std::uint32_t* depth, int count, PixelMask mask);

// One argument of a colour or alpha operation.
enum class StageArgument { Texture, Diffuse };

struct CombineState {
  D3DTEXTUREOP colourOp = D3DTOP_MODULATE, alphaOp = D3DTOP_MODULATE;
  StageArgument colourArg1 = StageArgument::Texture, colourArg2 = StageArgument::Diffuse;
  StageArgument alphaArg1 = StageArgument::Texture, alphaArg2 = StageArgument::Diffuse;
  bool addSpecular = false;
};

// texels null: no texture, which reads as opaque white. specular may be null when not added.
void CombineColours(const CombineState& state, const std::uint32_t* texels, const std::uint32_t* diffuse,
                    const std::uint32_t* specular, int count, std::uint32_t* colours);

struct OutputState {
  PixelFormat format = PixelFormat::Unknown;
  // Rows pitch bytes apart. Pixels may be read in whole blocks, up to 60 bytes past a span's
  // end, so the buffer stays readable that far past its last row, as surfaces do.
  std::uint8_t* buffer = nullptr;
  int pitch = 0;
  bool blend = false;
  D3DBLEND source = D3DBLEND_ONE, destination = D3DBLEND_ZERO;
  bool dither = false;  // ordered dither when the target has fewer than 8 bits per channel
};

void WritePixels(const OutputState& state, int x, int y, const std::uint32_t* colours, int count, PixelMask mask);

// ARGB multiplication per channel, rounded: a·b/255.
inline std::uint32_t MultiplyChannel(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t product = a * b + 128;
  return (product + (product >> 8)) >> 8;
}
