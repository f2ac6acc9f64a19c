#pragma once
// Frames as the video encoder takes them: BT.709 studio-range YUV 4:2:0, the luma plane then the
// blue and red difference planes at half width and height (rounded up). Converting here, once,
// from the frame's own pixels is cheaper than handing the encoder RGB to convert.

#include <cstddef>
#include <cstdint>

#include "platform/win32/pixel_target.h"

std::size_t Yuv420Size(int width, int height);

// frame must have the planes' size; 5-6-5 and 8-8-8 pixels take the fast way, others are read
// pixel by pixel.
void ConvertToYuv420(const PixelTarget& frame, std::uint8_t* planes);
// The same for chroma rows firstRow to endRow − 1 (luma rows twice those) alone, so that parts
// of a frame can be converted side by side.
void ConvertToYuv420Rows(const PixelTarget& frame, std::uint8_t* planes, int firstRow, int endRow);
