#include "render/picture_frame.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  int width, height;
  PictureAspect aspect;
  struct {
    DWORD dwX, dwY, dwWidth, dwHeight;
  } viewport;
  float widening;
};

const char* Named(PictureAspect aspect) {
  return aspect == PictureAspect::Wide ? "wide" : aspect == PictureAspect::FourByThree ? "4:3" : "stretch";
}

TEST(PictureFrame, EachShapeOfTargetGetsItsViewportAndWidening) {
  constexpr PictureAspect kWide = PictureAspect::Wide, k43 = PictureAspect::FourByThree, kStretch = PictureAspect::Stretch;
  const Case cases[] = {
      // Every 4:3 mode is the whole target, unwidened, whatever the choice.
      {640, 480, kWide, {0, 0, 640, 480}, 1.0f},
      {1024, 768, kWide, {0, 0, 1024, 768}, 1.0f},
      {1024, 768, k43, {0, 0, 1024, 768}, 1.0f},
      {1024, 768, kStretch, {0, 0, 1024, 768}, 1.0f},
      {1600, 1200, kWide, {0, 0, 1600, 1200}, 1.0f},
      // Wider modes show more to the sides, up to 8:3.
      {1920, 1080, kWide, {0, 0, 1920, 1080}, 4.0f / 3.0f},
      {1280, 720, kWide, {0, 0, 1280, 720}, 4.0f / 3.0f},
      {1680, 1050, kWide, {0, 0, 1680, 1050}, 1.2f},
      {2560, 1080, kWide, {0, 0, 2560, 1080}, 16.0f / 9.0f},
      {2880, 1080, kWide, {0, 0, 2880, 1080}, 2.0f},
      // Beyond 8:3, the 8:3 picture between bars at the sides.
      {3840, 1080, kWide, {480, 0, 2880, 1080}, 2.0f},
      // Narrower than 4:3: the 4:3 picture between bars above and below.
      {1280, 1024, kWide, {0, 32, 1280, 960}, 1.0f},
      {1280, 1024, k43, {0, 32, 1280, 960}, 1.0f},
      {1280, 1024, kStretch, {0, 0, 1280, 1024}, 1.0f},
      // The 4:3 picture between bars; stretched over the whole mode.
      {1920, 1080, k43, {240, 0, 1440, 1080}, 1.0f},
      {2560, 1080, k43, {560, 0, 1440, 1080}, 1.0f},
      {1366, 768, k43, {171, 0, 1024, 768}, 1.0f},
      {1920, 1080, kStretch, {0, 0, 1920, 1080}, 1.0f},
      // A window of a pixel or none at all.
      {1, 1000, kWide, {0, 499, 1, 1}, 1.0f},
      {0, 0, kWide, {0, 0, 0, 0}, 1.0f},
  };
  for (const Case& c : cases) {
    const D3DVIEWPORT7 viewport = PictureViewport(c.width, c.height, c.aspect);
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " " + Named(c.aspect);
    EXPECT_EQ(viewport.dwX, c.viewport.dwX) << what;
    EXPECT_EQ(viewport.dwY, c.viewport.dwY) << what;
    EXPECT_EQ(viewport.dwWidth, c.viewport.dwWidth) << what;
    EXPECT_EQ(viewport.dwHeight, c.viewport.dwHeight) << what;
    EXPECT_EQ(viewport.dvMinZ, 0.0f) << what;
    EXPECT_EQ(viewport.dvMaxZ, 1.0f) << what;
    EXPECT_FLOAT_EQ(PictureWidening(viewport, c.aspect), c.widening) << what;
  }
}

// At 4:3 the projection's factor must be exactly the 1 the scenes always passed, so that their
// frames stay what they were to the last bit.
TEST(PictureFrame, EveryFourByThreeViewportIsWidenedByExactlyOne) {
  for (int height = 3; height <= 2400; height += 3) {
    const D3DVIEWPORT7 viewport{0, 0, static_cast<DWORD>(height / 3 * 4), static_cast<DWORD>(height), 0.0f, 1.0f};
    ASSERT_EQ(PictureWidening(viewport, PictureAspect::Wide), 1.0f) << viewport.dwWidth << "x" << height;
  }
}

}  // namespace
