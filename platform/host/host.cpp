/*
 * Holds the one host that platform calls reach through CurrentHost, and the shared list of display
 * sizes.
 */
#include "platform/host/host.h"

#include "platform/host/headless_host.h"

namespace {

Host* Installed = nullptr;

}  // namespace

Host& CurrentHost() {
  static HeadlessHost fallback;
  return Installed ? *Installed : fallback;
}

// Null brings the headless fallback back. The pointer is not owned, so the host must outlive its
// use here.
void InstallHost(Host* host) { Installed = host; }

const std::vector<HostDisplayMode>& UsualDisplaySizes() {
  static const std::vector<HostDisplayMode> sizes = {{640, 480},   {800, 600},   {1024, 768},  {1280, 720},
                                                     {1280, 960},  {1366, 768},  {1600, 900},  {1600, 1200},
                                                     {1920, 1080}, {2560, 1440}, {3840, 2160}};
  return sizes;
}
