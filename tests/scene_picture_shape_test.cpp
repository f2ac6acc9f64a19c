// The scenes on viewports of other shapes than 4:3: their projection and their backdrops.

#include <gtest/gtest.h>

#include "scenes/logo_scene.h"
#include "scenes/opening_scene.h"
#include "scenes/ship_scene.h"
#include "support/matrix_checks.h"
#include "support/recording_device.h"

namespace {

class OpeningProbe : public OpeningScene {
 public:
  using OpeningScene::projection;
};

// A window made wider or narrower opens the display again under the running scene: its
// projection follows the new shape, and a 4:3 shape gives back exactly the 4:3 projection.
TEST(ScenePictureShape, TheProjectionFollowsTheViewportWhenTheDisplayIsOpenedAgain) {
  RecordingDevice device;
  device.viewport = D3DVIEWPORT7{0, 0, 640, 480, 0.0f, 1.0f};
  OpeningProbe scene;
  scene.Activate(&device);
  const Matrix4 classic = scene.projection;
  EXPECT_EQ(classic._11, classic._22);

  struct Case {
    DWORD width, height;
    float horizontalOverVertical;
  };
  for (const Case& c : {Case{1920, 1080, 0.75f}, Case{2560, 1080, 0.5625f}, Case{800, 600, 1.0f}, Case{1280, 960, 1.0f}}) {
    RecordingDevice reopened;
    reopened.viewport = D3DVIEWPORT7{0, 0, c.width, c.height, 0.0f, 1.0f};
    scene.Reattach(&reopened);
    EXPECT_FLOAT_EQ(scene.projection._11 / scene.projection._22, c.horizontalOverVertical) << c.width << "x" << c.height;
    EXPECT_EQ(scene.projection._22, classic._22) << "the vertical view stays";
    EXPECT_EQ(scene.projection._33, classic._33);
    EXPECT_EQ(scene.projection._43, classic._43);
    EXPECT_TRUE(SameMatrix(reopened.transforms[D3DTRANSFORMSTATE_PROJECTION], scene.projection));
  }
}

// A backdrop covers a wide viewport with the middle of its wide picture, as wide as the
// viewport in the picture's own proportions; a picture that repeats across is laid on further.
TEST(ScenePictureShape, ABackdropShowsAsMuchOfItsPictureAsTheViewportIsWide) {
  struct Case {
    DWORD width, height;
    float shipFirstU, shipLastU;  // of the nebula drawn twice as wide
    float logoFirstU, logoLastU;  // of the glass, which repeats across
  };
  const Case cases[] = {
      {1024, 768, 0.0f, 1.0f, 0.0f, 1.0f},
      {1920, 1080, 1.0f / 6.0f, 5.0f / 6.0f, -1.0f / 6.0f, 7.0f / 6.0f},
      {2880, 1080, 0.0f, 1.0f, -0.5f, 1.5f},
  };
  for (const Case& c : cases) {
    RecordingDevice device;
    device.viewport = D3DVIEWPORT7{0, 0, c.width, c.height, 0.0f, 1.0f};
    ShipScene ship;
    ship.Activate(&device);
    LogoScene logo;
    logo.Activate(&device);
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
    for (const ScreenVertex (*quad)[4] : {&ShipBackdrop, &LogoBackdrop}) {
      EXPECT_EQ((*quad)[0].x, 0.0f) << what;
      EXPECT_EQ((*quad)[2].x, static_cast<float>(c.width)) << what;
      EXPECT_EQ((*quad)[0].y, static_cast<float>(c.height)) << what;
    }
    EXPECT_FLOAT_EQ(ShipBackdrop[1].tu, c.shipFirstU) << what;
    EXPECT_FLOAT_EQ(ShipBackdrop[3].tu, c.shipLastU) << what;
    EXPECT_FLOAT_EQ(LogoBackdrop[1].tu, c.logoFirstU) << what;
    EXPECT_FLOAT_EQ(LogoBackdrop[3].tu, c.logoLastU) << what;
  }
}

}  // namespace
