// The sizes a screen offers for full screen: its own, what its display reports and the usual ones
// that fit, each once and in the order the mode list keeps; and the device catalogue built on them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ddraw/display_drivers.h"
#include "platform/host/headless_host.h"
#include "platform/host/host.h"
#include "setup/device_catalog.h"

namespace {

std::string Listed(const std::vector<HostDisplayMode>& sizes) {
  std::string text;
  for (const HostDisplayMode& size : sizes)
    text += (text.empty() ? "" : " ") + std::to_string(size.width) + "x" + std::to_string(size.height);
  return text;
}

TEST(ScreenDisplaySizes, TheScreensOwnSizeAmongTheUsualOnesThatFit) {
  struct Case {
    const char* screen;
    HostDisplayMode size;
    std::vector<HostDisplayMode> reported;
    const char* expected;
  } cases[] = {
      {"16:10 laptop", {2560, 1600}, {{2560, 1600}, {1920, 1200}, {1680, 1050}, {1280, 800}, {1024, 768}, {2560, 1600}},
       "640x480 800x600 1024x768 1280x720 1280x800 1280x960 1280x1024 1366x768 1600x900 1600x1200 1680x1050 "
       "1920x1080 1920x1200 2560x1080 2560x1440 2560x1600"},
      {"21:9 monitor", {3440, 1440}, {{3440, 1440}, {2560, 1080}},
       "640x480 800x600 1024x768 1280x720 1280x960 1280x1024 1366x768 1600x900 1600x1200 1920x1080 1920x1200 "
       "2560x1080 2560x1440 3440x1440"},
      // A screen whose display reports nothing of its own still offers itself.
      {"5:4 screen, nothing reported", {1280, 1024}, {}, "640x480 800x600 1024x768 1280x720 1280x960 1280x1024"},
      // Smaller than 1024 x 768: the demo's default size stays, scaled down to the screen.
      {"small screen", {800, 600}, {{0, 0}, {800, 600}}, "640x480 800x600 1024x768"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    EXPECT_EQ(Listed(ScreenDisplaySizes(c.size, c.reported)), c.expected);
  }
}

// A host on a screen of its own size whose display reports a few modes, as a window system does.
class ScreenHost : public HeadlessHost {
 public:
  ScreenHost(HostDisplayMode screen, std::vector<HostDisplayMode> reported) : screen(screen), reported(reported) {}
  std::vector<HostDisplayMode> DisplayModes() override { return ScreenDisplaySizes(screen, reported); }
  HostDisplayMode DesktopSize() override { return screen; }

 private:
  HostDisplayMode screen;
  std::vector<HostDisplayMode> reported;
};

TEST(ScreenDisplaySizes, TheCatalogueListsEachSizeOnceAtBothDepthsInOrder) {
  for (const HostDisplayMode screen : {HostDisplayMode{2560, 1600}, HostDisplayMode{3440, 1440}}) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    ScreenHost host(screen, {screen, {1920, 1080}, {1920, 1080}});
    InstallHost(&host);
    ResetDisplayDrivers();
    ClearDeviceCatalog();
    ASSERT_EQ(BuildDeviceCatalog(nullptr), S_OK);
    DeviceInfo* devices = nullptr;
    DWORD count = 0;
    GetCatalogDevices(&devices, &count);
    ASSERT_GT(count, 0u);
    const DeviceInfo& device = devices[0];
    std::vector<HostDisplayMode> sizes;
    for (DWORD i = 0; i < device.modeCount; ++i) {
      const DDSURFACEDESC2& mode = device.modes[i];
      EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, i % 2 ? 32u : 16u) << i;
      if (i % 2) continue;
      sizes.push_back(HostDisplayMode{static_cast<int>(mode.dwWidth), static_cast<int>(mode.dwHeight)});
      if (i > 0) {
        EXPECT_LT(CompareModes(device.modes[i - 2], mode), 0) << i;
      }
    }
    EXPECT_EQ(Listed(sizes), Listed(ScreenDisplaySizes(screen, {})));
    EXPECT_EQ(sizes.back().width, screen.width);
    EXPECT_EQ(sizes.back().height, screen.height);
    ClearDeviceCatalog();
    ResetDisplayDrivers();
    InstallHost(nullptr);
  }
}

}  // namespace
