/*
 * Holds the pointer to the host that platform calls go to, and works out which sizes full screen
 * may use. InstallHost takes no ownership: the caller keeps the host alive while it is installed
 * and passes null before destroying it. The size list starts from what the display reports, gains
 * the fixed candidates, and is then cleaned and sorted.
 */
#include "platform/host/host.h"

#include <algorithm>

#include "platform/host/headless_host.h"

namespace {

Host* Installed = nullptr;

}  // namespace

Host& CurrentHost() {
  static HeadlessHost fallback;
  return Installed ? *Installed : fallback;
}

void InstallHost(Host* host) { Installed = host; }

const std::vector<HostDisplayMode>& UsualDisplaySizes() {
  static const std::vector<HostDisplayMode> sizes = {
      {640, 480},   {800, 600},   {1024, 768},  {1280, 720},  {1280, 960},  {1280, 1024},
      {1366, 768},  {1600, 900},  {1600, 1200}, {1920, 1080}, {1920, 1200}, {2560, 1080},
      {2560, 1440}, {2560, 1600}, {3440, 1440}, {3840, 2160}};
  return sizes;
}

std::vector<HostDisplayMode> ScreenDisplaySizes(HostDisplayMode screen, const std::vector<HostDisplayMode>& reported) {
  std::vector<HostDisplayMode> sizes = reported;
  sizes.push_back(screen);
  sizes.push_back(HostDisplayMode{1024, 768});
  for (const HostDisplayMode& size : UsualDisplaySizes())
    if (size.width <= screen.width && size.height <= screen.height) sizes.push_back(size);
  const auto order = [](const HostDisplayMode& a, const HostDisplayMode& b) {
    return a.width != b.width ? a.width < b.width : a.height < b.height;
  };
  const auto same = [](const HostDisplayMode& a, const HostDisplayMode& b) {
    return a.width == b.width && a.height == b.height;
  };
  std::erase_if(sizes, [](const HostDisplayMode& size) { return size.width <= 0 || size.height <= 0; });
  std::sort(sizes.begin(), sizes.end(), order);
  // std::unique drops only neighbouring duplicates, so the sort must come first. On a 1024 × 768
  // screen that size arrives from the screen, the fixed entry and the usual list, and is kept
  // once.
  sizes.erase(std::unique(sizes.begin(), sizes.end(), same), sizes.end());
  return sizes;
}
