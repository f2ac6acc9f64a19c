/*
 * Lists the display driver's 3D devices and their depth formats, and creates a software or
 * hardware device on a target surface. EnumDevices and the check in CreateDevice read the same
 * driver list, reached through the outer DirectDraw object, so an identifier that was not offered
 * is refused. Identity and reference count belong to that outer object as well.
 */
#include "platform/d3d/direct3d.h"

#include <new>

#include "platform/d3d/software_device.h"
#include "platform/ddraw/direct_draw.h"
#include "platform/ddraw/pixel_format.h"
#include "platform/gles/hardware_device.h"
#include "platform/host/host.h"

namespace {

constexpr PixelFormat kDepthFormats[] = {PixelFormat::Depth16, PixelFormat::Depth32};

class Direct3D final : public IDirect3D7 {
 public:
  explicit Direct3D(IDirectDraw7* outer) : outer(outer) {}
  ~Direct3D() override = default;

  HRESULT QueryInterface(REFIID iid, void** object) override { return outer->QueryInterface(iid, object); }
  ULONG AddRef() override { return outer->AddRef(); }
  // May end the outer object's life but does not delete this one directly; that is left to
  // DestroyAggregatedDirect3D.
  ULONG Release() override { return outer->Release(); }

  HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, void* context) override {
    if (!callback) return DDERR_INVALIDPARAMS;
    // Each entry is copied, because the callback gets writable pointers and must not change the
    // driver's list through them. The pointers are good only during the call.
    for (Direct3DDeviceEntry device : Driver().devices) {
      if (callback(device.description.data(), device.name.data(), &device.caps, context) == D3DENUMRET_CANCEL) break;
    }
    return S_OK;
  }

  // The software device, and the hardware device where the host has a GL to draw with; other
  // devices a machine description lists cannot be made.
  HRESULT CreateDevice(REFCLSID deviceGuid, IDirectDrawSurface7* target, IDirect3DDevice7** device) override {
    if (!device) return DDERR_INVALIDPARAMS;
    *device = nullptr;
    if (!Offers(deviceGuid)) return D3DERR_INVALIDDEVICE;
    if (deviceGuid == IID_IDirect3DRGBDevice) return SoftwareDevice::Create(this, target, device);
    if (deviceGuid == IID_IDirect3DTnLHalDevice && CurrentHost().Gpu())
      return HardwareDevice::Create(this, target, CurrentHost().Gpu(), device);
    return D3DERR_INVALIDDEVICE;
  }

  HRESULT EnumZBufferFormats(REFCLSID deviceGuid, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) override {
    if (!callback) return DDERR_INVALIDPARAMS;
    if (!(deviceGuid == IID_IDirect3DRGBDevice) && !(deviceGuid == IID_IDirect3DTnLHalDevice))
      return D3DERR_INVALIDDEVICE;
    for (PixelFormat format : kDepthFormats) {
      DDPIXELFORMAT description = DescribePixelFormat(format);
      if (callback(&description, context) == D3DENUMRET_CANCEL) break;
    }
    return S_OK;
  }

 private:
  // The cast is unchecked: outer must really be a DirectDraw.
  const DisplayDriverEntry& Driver() const { return static_cast<DirectDraw*>(outer)->Driver(); }
  bool Offers(REFCLSID deviceGuid) const {
    for (const Direct3DDeviceEntry& device : Driver().devices)
      if (device.caps.deviceGUID == deviceGuid) return true;
    return false;
  }

  // Not counted: AddRef here would raise the outer object's own count and keep it from reaching
  // zero.
  IDirectDraw7* outer;
};

}  // namespace

// Returns null when memory runs out, as the allocation does not throw.
IDirect3D7* CreateAggregatedDirect3D(IDirectDraw7* outer) { return new (std::nothrow) Direct3D(outer); }

void DestroyAggregatedDirect3D(IDirect3D7* direct3D) { delete static_cast<Direct3D*>(direct3D); }
