#include "render/picture_frame.h"

#include <algorithm>
#include <cstdint>

namespace {

// The largest rectangle centred in the target whose shape lies between 4:3 and widest × 4:3,
// sizes rounded to whole pixels.
D3DVIEWPORT7 FitCentred(std::int64_t width, std::int64_t height, std::int64_t widest) {
  std::int64_t fittedWidth = width, fittedHeight = height;
  if (width * 3 < height * 4)
    fittedHeight = std::max<std::int64_t>(1, (width * 3 + 2) / 4);
  else if (width * 3 > height * 4 * widest)
    fittedWidth = std::max<std::int64_t>(1, (height * 4 * widest + 1) / 3);
  return D3DVIEWPORT7{static_cast<DWORD>((width - fittedWidth) / 2), static_cast<DWORD>((height - fittedHeight) / 2),
                      static_cast<DWORD>(fittedWidth), static_cast<DWORD>(fittedHeight), 0.0f, 1.0f};
}

}  // namespace

D3DVIEWPORT7 PictureViewport(int width, int height, PictureAspect aspect) {
  if (aspect == PictureAspect::Stretch || width <= 0 || height <= 0)
    return D3DVIEWPORT7{0, 0, static_cast<DWORD>(std::max(width, 0)), static_cast<DWORD>(std::max(height, 0)), 0.0f, 1.0f};
  return FitCentred(width, height, aspect == PictureAspect::Wide ? WIDEST_PICTURE : 1);
}

float PictureWidening(const D3DVIEWPORT7& viewport, PictureAspect aspect) {
  if (aspect != PictureAspect::Wide || viewport.dwWidth == 0 || viewport.dwHeight == 0) return 1.0f;
  // In whole numbers first, so that every 4:3 viewport gives exactly 1.
  const double widening = (3.0 * viewport.dwWidth) / (4.0 * viewport.dwHeight);
  return static_cast<float>(std::max(1.0, widening));
}
