/*
 * Builds a process-wide table of 3D devices through nested enumeration. DirectDraw reports each
 * driver to EnumerateDriver, which gathers and sorts that driver's modes and then has Direct3D
 * report its devices to AcceptDevice. The slot at the accepted count is scratch space until a
 * device passes its checks and the count moves on. PickDefaultDevice and GetCatalogDevices hand
 * out pointers into this table, so they refer to records that ClearDeviceCatalog zeroes. A kept
 * device owns its own copy of the usable modes.
 */
#include "setup/device_catalog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "platform/d3d/direct3d.h"

namespace {

// reportedCount counts devices before any test, while acceptedCount is both the number of valid
// entries and the index of the slot being tried.
struct DeviceCatalog {
  DeviceInfo devices[DEVICE_TABLE_SIZE];
  DWORD reportedCount;
  DWORD acceptedCount;
  DeviceConfirmCallback confirm;
};

DeviceCatalog Catalog;

// A null source gives an empty name, and a 50-character one is cut to 38 characters plus the
// terminator.
void CopyName(char* destination, const char* source) {
  std::snprintf(destination, DEVICE_NAME_LENGTH, "%.*s", DEVICE_NAME_KEPT, source ? source : "");
}

int BitsPerPixel(const ModeInfo& mode) { return static_cast<int>(mode.ddpfPixelFormat.dwRGBBitCount); }

// Grows the list by one mode per call. If the allocation fails, the old list stays intact in the
// driver record and enumeration stops with the modes found so far.
HRESULT AppendMode(DDSURFACEDESC2* mode, void* context) {
  auto* driver = static_cast<DeviceInfo*>(context);
  auto* grown = static_cast<ModeInfo*>(std::malloc(sizeof(ModeInfo) * (driver->modeCount + 1)));
  if (!grown) return DDENUMRET_CANCEL;
  if (driver->modes) std::memcpy(grown, driver->modes, sizeof(ModeInfo) * driver->modeCount);
  std::free(driver->modes);
  grown[driver->modeCount++] = *mode;
  driver->modes = grown;
  return DDENUMRET_OK;
}

bool UsableDepth(int bitsPerPixel, DWORD renderDepths) {
  switch (bitsPerPixel) {
    case 32: return (renderDepths & DDBD_32) != 0;
    case 24: return (renderDepths & DDBD_24) != 0;
    case 16: return (renderDepths & DDBD_16) != 0;
    default: return false;
  }
}

// Returns OK for a rejected device too, so enumeration goes on; only the increment near the end
// keeps the entry.
HRESULT AcceptDevice(char* description, char* name, D3DDEVICEDESC7* deviceDesc, void* context) {
  const DeviceInfo& driver = *static_cast<DeviceInfo*>(context);
  ++Catalog.reportedCount;
  // The table is full: further devices are reported but not kept.
  if (Catalog.acceptedCount >= DEVICE_TABLE_SIZE) return D3DENUMRET_OK;
  (void)description;

  DeviceInfo& device = Catalog.devices[Catalog.acceptedCount];
  std::free(device.modes);  // what a rejected device left in this slot
  std::memset(&device, 0, sizeof device);
  device.isHardware = deviceDesc->dwDevCaps & D3DDEVCAPS_HWRASTERIZATION;
  device.deviceDesc = *deviceDesc;
  device.canRenderWindowed = driver.canRenderWindowed;
  device.driverCaps = driver.driverCaps;
  device.emulationCaps = driver.emulationCaps;
  device.deviceGuidStorage = deviceDesc->deviceGUID;
  // Points into this same entry, so a DeviceInfo copied by value would still refer to the
  // original's storage.
  device.deviceGuid = &device.deviceGuidStorage;
  // The driver's count is an upper bound, because the filter below only drops modes. Asking for at
  // least one element means null can only be a failed allocation; the device then ends up without
  // modes and is rejected.
  device.modes = static_cast<ModeInfo*>(std::calloc(std::max<DWORD>(driver.modeCount, 1), sizeof(ModeInfo)));

  if (driver.driverGuid) {
    device.driverGuidStorage = *driver.driverGuid;
    device.driverGuid = &device.driverGuidStorage;
    CopyName(device.name, driver.name);
  } else {
    CopyName(device.name, name);
  }

  // Only the primary driver, whose GUID is null, contributes software devices.
  if (device.driverGuid && !device.isHardware) return D3DENUMRET_OK;
  if (Catalog.confirm && Catalog.confirm(&device.driverCaps, &device.deviceDesc) < 0) return D3DENUMRET_OK;

  for (DWORD i = 0; i < driver.modeCount && device.modes; ++i) {
    const ModeInfo& mode = driver.modes[i];
    if (!UsableDepth(BitsPerPixel(mode), deviceDesc->dwDeviceRenderBitDepth)) continue;
    if (mode.ddsCaps.dwCaps2 & DDSCAPS2_STEREOSURFACELEFT) device.canStereo = 1;
    device.modes[device.modeCount++] = mode;
  }
  if (device.modeCount == 0) return D3DENUMRET_OK;

  // Preselects 1024 x 768 x 16; without such a mode modeIndex keeps the 0 from the memset.
  for (DWORD i = 0; i < device.modeCount; ++i) {
    const ModeInfo& mode = device.modes[i];
    if (mode.dwWidth == 1024 && mode.dwHeight == 768 && BitsPerPixel(mode) == 16) {
      device.fullScreenMode = mode;
      device.modeIndex = i;
    }
  }
  device.windowed = device.canRenderWindowed;
  ++Catalog.acceptedCount;
  return D3DENUMRET_OK;
}

BOOL EnumerateDriver(GUID* driverGuid, char* description, char* name, void* context, HMONITOR monitor) {
  (void)name;
  (void)context;
  (void)monitor;
  IDirectDraw7* directDraw = nullptr;
  if (FAILED(DirectDrawCreateEx(driverGuid, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr)))
    return TRUE;
  IDirect3D7* direct3D = nullptr;
  if (FAILED(directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D)))) {
    directDraw->Release();
    return TRUE;
  }

  DeviceInfo driver;
  std::memset(&driver, 0, sizeof driver);
  CopyName(driver.name, description);
  // GetCaps needs both structure sizes filled in beforehand.
  driver.driverCaps.dwSize = sizeof(DDCAPS);
  driver.emulationCaps.dwSize = sizeof(DDCAPS);
  directDraw->GetCaps(&driver.driverCaps, &driver.emulationCaps);
  if (driverGuid) {
    driver.driverGuidStorage = *driverGuid;
    driver.driverGuid = &driver.driverGuidStorage;
  }
  if ((driver.driverCaps.dwCaps2 & DDCAPS2_CANRENDERWINDOWED) && !driver.driverGuid) driver.canRenderWindowed = 1;

  directDraw->EnumDisplayModes(0, nullptr, &driver, AppendMode);
  // Must come before EnumDevices: AcceptDevice copies modes in this order, and each device's list
  // inherits it.
  std::sort(driver.modes, driver.modes + driver.modeCount,
            [](const ModeInfo& a, const ModeInfo& b) { return CompareModes(a, b) < 0; });
  direct3D->EnumDevices(AcceptDevice, &driver);

  std::free(driver.modes);
  direct3D->Release();
  directDraw->Release();
  return TRUE;
}

}  // namespace

HRESULT BuildDeviceCatalog(DeviceConfirmCallback confirm) {
  Catalog.confirm = confirm;
  DirectDrawEnumerateExA(EnumerateDriver, nullptr,
                         DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES);
  if (Catalog.reportedCount == 0) return ENUM_NO_DEVICE_REPORTED;
  if (Catalog.acceptedCount == 0) return ENUM_NO_DEVICE_USABLE;
  return S_OK;
}

void GetCatalogDevices(DeviceInfo** first, DWORD* count) {
  if (first) *first = Catalog.devices;
  if (count) *count = Catalog.acceptedCount;
}

// The last match of each kind wins, and the kinds are then tried in order: hardware T&L, other
// hardware, software, reference. PICK_SOFTWARE_ONLY leaves out the two hardware kinds. Devices
// that cannot render in a window are passed over.
HRESULT PickDefaultDevice(DeviceInfo** result, DWORD flags) {
  if (!result) return E_INVALIDARG;
  DeviceInfo* hardwareTnL = nullptr;
  DeviceInfo* hardware = nullptr;
  DeviceInfo* reference = nullptr;
  DeviceInfo* software = nullptr;
  for (DWORD i = 0; i < Catalog.acceptedCount; ++i) {
    DeviceInfo& device = Catalog.devices[i];
    if (!device.canRenderWindowed) continue;
    if (device.isHardware)
      (*device.deviceGuid == IID_IDirect3DTnLHalDevice ? hardwareTnL : hardware) = &device;
    else
      (*device.deviceGuid == IID_IDirect3DRefDevice ? reference : software) = &device;
  }
  DeviceInfo* chosen = nullptr;
  if (!(flags & PICK_SOFTWARE_ONLY)) chosen = hardwareTnL ? hardwareTnL : hardware;
  if (!chosen) chosen = software ? software : reference;
  if (!chosen) return ENUM_NO_DEFAULT_DEVICE;
  chosen->windowed = 1;
  *result = chosen;
  return S_OK;
}

void ReleaseModeLists() {
  for (DWORD i = 0; i < Catalog.acceptedCount; ++i) {
    std::free(Catalog.devices[i].modes);
    Catalog.devices[i].modes = nullptr;
  }
}

// Orders by width, then height, then depth: 640 x 480 x 32 comes before 800 x 600 x 16.
int CompareModes(const ModeInfo& a, const ModeInfo& b) {
  if (a.dwWidth != b.dwWidth) return a.dwWidth < b.dwWidth ? -1 : 1;
  if (a.dwHeight != b.dwHeight) return a.dwHeight < b.dwHeight ? -1 : 1;
  if (BitsPerPixel(a) != BitsPerPixel(b)) return BitsPerPixel(a) < BitsPerPixel(b) ? -1 : 1;
  return 0;
}

void ClearDeviceCatalog() {
  ReleaseModeLists();
  // Also frees the list a rejected device may have left in the slot after the last accepted one,
  // before the memset loses the pointer.
  for (DeviceInfo& device : Catalog.devices) std::free(device.modes);
  std::memset(&Catalog, 0, sizeof Catalog);
}
