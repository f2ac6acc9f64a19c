#pragma once
// The Direct3D object: the catalogue of devices, their depth formats, and device creation.

#include "platform/d3d/d3d_device.h"
#include "platform/ddraw/ddraw.h"

using LPD3DENUMDEVICESCALLBACK7 = HRESULT (*)(char* description, char* name, D3DDEVICEDESC7* device, void* context);

class IDirect3D7 : public IUnknown {
 public:
  // Offers every device of this driver to callback until it returns D3DENUMRET_CANCEL.
  virtual HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, void* context) = 0;
  virtual HRESULT CreateDevice(REFCLSID deviceGuid, IDirectDrawSurface7* target, IDirect3DDevice7** device) = 0;
  virtual HRESULT EnumZBufferFormats(REFCLSID deviceGuid, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) = 0;
};

// Device identifiers (the values are this platform's own). Only the software device exists here;
// the others are named so that the program can tell the kinds apart.
inline constexpr GUID IID_IDirect3DRGBDevice = {0x5E0A1D71, 0x3A21, 0x4C7E, {0x9B, 0x10, 0x56, 0x45, 0x4C, 0x44, 0x53, 0x57}};
inline constexpr GUID IID_IDirect3DHALDevice = {0x5E0A1D71, 0x3A21, 0x4C7E, {0x9B, 0x10, 0x56, 0x45, 0x4C, 0x44, 0x48, 0x41}};
inline constexpr GUID IID_IDirect3DTnLHalDevice = {0x5E0A1D71, 0x3A21, 0x4C7E, {0x9B, 0x10, 0x56, 0x45, 0x4C, 0x44, 0x54, 0x4C}};
inline constexpr GUID IID_IDirect3DRefDevice = {0x5E0A1D71, 0x3A21, 0x4C7E, {0x9B, 0x10, 0x56, 0x45, 0x4C, 0x44, 0x52, 0x46}};

// Made by the DirectDraw object that aggregates it: AddRef and Release are the outer object's,
// and the outer object destroys it.
IDirect3D7* CreateAggregatedDirect3D(IDirectDraw7* outer);
void DestroyAggregatedDirect3D(IDirect3D7* direct3D);

// D3DERR status codes (this platform's own values).
constexpr HRESULT D3DERR_INVALIDDEVICE = MakeStatus(0x88760400u);
constexpr HRESULT D3DERR_INVALIDVERTEXFORMAT = MakeStatus(0x88760401u);
constexpr HRESULT D3DERR_INVALIDPRIMITIVETYPE = MakeStatus(0x88760402u);
constexpr HRESULT D3DERR_SCENE_IN_SCENE = MakeStatus(0x88760403u);
constexpr HRESULT D3DERR_SCENE_NOT_IN_SCENE = MakeStatus(0x88760404u);
constexpr HRESULT D3DERR_LIGHT_SET_FAILED = MakeStatus(0x88760405u);
constexpr HRESULT D3DERR_ZBUFFER_NOTPRESENT = MakeStatus(0x88760406u);
