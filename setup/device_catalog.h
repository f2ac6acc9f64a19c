#pragma once
// The catalogue of every way the machine can render: each display driver's 3D devices with
// the full-screen modes they can render into, and the user's choice among them.

#include <cstdint>

#include "app/app_framework.h"
#include "platform/d3d/d3d_types.h"
#include "platform/ddraw/ddraw.h"

using ModeInfo = DDSURFACEDESC2;

constexpr int DEVICE_NAME_LENGTH = 40;  // 38 characters are kept, and the terminator
constexpr int DEVICE_NAME_KEPT = 38;
constexpr int DEVICE_TABLE_SIZE = 20;
constexpr DWORD PICK_SOFTWARE_ONLY = 1;

struct DeviceInfo {
  char name[DEVICE_NAME_LENGTH];
  GUID* deviceGuid;
  D3DDEVICEDESC7 deviceDesc;
  DWORD isHardware;
  GUID* driverGuid;  // null for the primary display driver
  DDCAPS driverCaps;
  DDCAPS emulationCaps;
  ModeInfo fullScreenMode;
  DWORD windowed;
  DWORD stereo;
  GUID deviceGuidStorage;
  GUID driverGuidStorage;
  ModeInfo* modes;  // owned, in the order of CompareModes
  DWORD modeCount;
  DWORD modeIndex;
  DWORD canRenderWindowed;
  DWORD canStereo;
};

HRESULT BuildDeviceCatalog(DeviceConfirmCallback confirm);
void GetCatalogDevices(DeviceInfo** first, DWORD* count);
HRESULT PickDefaultDevice(DeviceInfo** result, DWORD flags);
void ReleaseModeLists();
int CompareModes(const ModeInfo& a, const ModeInfo& b);
// Empties the catalogue so that it can be built again (the program builds it once).
void ClearDeviceCatalog();
