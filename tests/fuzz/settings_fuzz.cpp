// Reads arbitrary bytes as the settings file and asks it for the media folder, as the texture
// registry does.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32/registry.h"

namespace {

// A private configuration folder whose settings file is rewritten for every input.
const std::string& SettingsPath() {
  static const std::string path = [] {
    std::string folder = "/tmp/velmora-fuzz-config-XXXXXX";
    if (!mkdtemp(folder.data())) std::abort();
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    mkdir((folder + "/velmora").c_str(), 0700);
    return folder + "/velmora/registry";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(SettingsPath().c_str(), "wb");
  if (!file) std::abort();
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX", 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  char value[260];
  DWORD type = 0, length = sizeof value;
  if (RegQueryValueExA(key, "DXSDK Samples Path", nullptr, &type, reinterpret_cast<BYTE*>(value), &length) ==
      ERROR_SUCCESS && length > sizeof value)
    __builtin_trap();  // it must never claim more than the buffer holds
  RegCloseKey(key);
  return 0;
}
