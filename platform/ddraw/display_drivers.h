#pragma once
// The display drivers the machine offers, with their display modes and 3D devices. By default
// that is the primary display driver with the software device and the host's display modes;
// tests describe other machines (hardware devices, secondary adapters) to exercise the choice
// among them.

#include <string>
#include <vector>

#include "platform/d3d/d3d_types.h"

struct DisplayModeEntry {
  DWORD width, height, bitsPerPixel;
  bool stereo = false;
};

struct Direct3DDeviceEntry {
  std::string description;
  std::string name;
  D3DDEVICEDESC7 caps;  // deviceGUID says which device it is
};

struct DisplayDriverEntry {
  bool primary = true;
  GUID guid{};  // for secondary drivers
  std::string description;
  std::string name;
  bool canRenderWindowed = true;
  std::vector<DisplayModeEntry> modes;
  std::vector<Direct3DDeviceEntry> devices;
};

const std::vector<DisplayDriverEntry>& DisplayDrivers();
// Null for a driver the machine does not have.
const DisplayDriverEntry* FindDisplayDriver(const GUID* driverGuid);
void SetDisplayDrivers(std::vector<DisplayDriverEntry> drivers);
// Back to what the machine itself offers.
void ResetDisplayDrivers();
// The description the machine's own software device reports.
Direct3DDeviceEntry SoftwareDeviceEntry();

// A device asked for by kind or by name: "hardware" and "software" stand for the first device of
// that kind the machine lists; any other word is a device's name as the setup dialog lists it.
// Answers the name to look for (the word itself when no device of the kind is listed).
std::string DeviceNameFor(const std::string& word);
bool NamesSoftwareDevice(const std::string& word);
