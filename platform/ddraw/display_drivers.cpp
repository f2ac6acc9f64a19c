/*
 * Holds the machine's display drivers in one process-wide optional list, filled from the host's
 * modes and GPU on first use or replaced whole by a caller. Lookup, name resolution and
 * enumeration read it through DisplayDrivers, so they follow whichever list is in place. A pointer
 * from FindDisplayDriver points into that list and must not be kept across a set or reset.
 */
#include "platform/ddraw/display_drivers.h"

#include <optional>

#include "platform/d3d/software_device.h"
#include "platform/ddraw/ddraw.h"
#include "platform/gles/hardware_device.h"
#include "platform/host/host.h"

namespace {

// Empty means not built yet, which differs from a list that was set to hold no drivers.
std::optional<std::vector<DisplayDriverEntry>>& Described() {
  static std::optional<std::vector<DisplayDriverEntry>> drivers;
  return drivers;
}

std::vector<DisplayDriverEntry> MachineDrivers() {
  DisplayDriverEntry primary;
  primary.description = "Primary Display Driver";
  primary.name = "display";
  // Each host mode is listed twice: 640 by 480 gives a 16-bit entry, then a 32-bit one.
  for (const HostDisplayMode& mode : CurrentHost().DisplayModes())
    for (const DWORD bits : {16u, 32u})
      primary.modes.push_back(DisplayModeEntry{static_cast<DWORD>(mode.width), static_cast<DWORD>(mode.height), bits});
  // The hardware device first, as the catalogue's default is.
  if (GpuContext* gpu = CurrentHost().Gpu())
    if (std::optional<Direct3DDeviceEntry> hardware = DescribeHardwareDevice(*gpu, nullptr))
      primary.devices.push_back(*hardware);
  // Added whether or not there is a GPU, so the device list is not empty.
  primary.devices.push_back(SoftwareDeviceEntry());
  return {primary};
}

}  // namespace

Direct3DDeviceEntry SoftwareDeviceEntry() {
  return Direct3DDeviceEntry{"Software rasterizer of the Velmora platform", "Software Rasterizer",
                             SoftwareDeviceDescription()};
}

std::string DeviceNameFor(const std::string& word) {
  if (word != "hardware" && word != "software") return word;
  const bool hardware = word == "hardware";
  for (const DisplayDriverEntry& driver : DisplayDrivers())
    for (const Direct3DDeviceEntry& device : driver.devices)
      if (((device.caps.dwDevCaps & D3DDEVCAPS_HWRASTERIZATION) != 0) == hardware) return device.name;
  return word;
}

bool NamesSoftwareDevice(const std::string& word) { return word == "software" || word == SoftwareDeviceEntry().name; }

const std::vector<DisplayDriverEntry>& DisplayDrivers() {
  if (!Described()) Described() = MachineDrivers();
  return *Described();
}

const DisplayDriverEntry* FindDisplayDriver(const GUID* driverGuid) {
  for (const DisplayDriverEntry& driver : DisplayDrivers()) {
    // A null GUID asks for the primary driver. A given GUID is compared with secondary drivers
    // only, so the primary's own guid field finds nothing.
    if (driverGuid ? (!driver.primary && driver.guid == *driverGuid) : driver.primary) return &driver;
  }
  return nullptr;
}

void SetDisplayDrivers(std::vector<DisplayDriverEntry> drivers) { Described() = std::move(drivers); }

void ResetDisplayDrivers() { Described().reset(); }

HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, void* context, DWORD) {
  if (!callback) return DDERR_INVALIDPARAMS;
  // Copies, so that the callback may rebuild the list.
  std::vector<DisplayDriverEntry> drivers = DisplayDrivers();
  // The strings and GUIDs passed on belong to the copy and end with this call. A callback that
  // returns zero stops the loop, and the result is still S_OK.
  for (DisplayDriverEntry& driver : drivers) {
    if (!callback(driver.primary ? nullptr : &driver.guid, driver.description.data(), driver.name.data(), context,
                  nullptr))
      break;
  }
  return S_OK;
}
