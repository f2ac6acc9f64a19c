#include "platform/host/host.h"

#include "platform/host/headless_host.h"

namespace {

Host* Installed = nullptr;

}  // namespace

Host& CurrentHost() {
  static HeadlessHost fallback;
  return Installed ? *Installed : fallback;
}

void InstallHost(Host* host) { Installed = host; }
