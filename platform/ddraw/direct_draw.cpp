/*
 * Implements the DirectDraw object: it is created for one display driver, hands out surfaces and
 * clippers, and switches the host in and out of full screen. A flipping chain needs a fixed order
 * of calls: SetCooperativeLevel with exclusive access, then SetDisplayMode, then CreateSurface.
 * The exclusive flag, the mode and the display format are shared state that decides which calls
 * are allowed and what size and format screen surfaces get. RestoreDisplayMode takes the mode and
 * format back to the desktop's, and runs on leaving exclusive mode and on destruction.
 */
#include "platform/ddraw/direct_draw.h"

#include <algorithm>
#include <new>

#include "platform/d3d/direct3d.h"
#include "platform/ddraw/surface.h"
#include "platform/host/host.h"

namespace {

// Only remembers a window, which it does not own. It starts with one reference, belonging to
// whoever called CreateClipper.
class Clipper final : public IDirectDrawClipper {
 public:
  // Offers no other interface, not even IUnknown, and clears the result so that the caller is not
  // left with a stale pointer.
  HRESULT QueryInterface(REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override {
    // The count is copied first because the member is gone once the object has deleted itself.
    const ULONG remaining = --references;
    if (remaining == 0) delete this;
    return remaining;
  }
  HRESULT SetHWnd(DWORD, HWND newWindow) override {
    window = newWindow;
    return S_OK;
  }
  HRESULT GetHWnd(HWND* out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = window;
    return S_OK;
  }

 private:
  // Private, so that the object can end only through Release.
  ~Clipper() override = default;
  ULONG references = 1;
  HWND window = nullptr;
};

// Other depths, such as 24, have no surface format here; SetDisplayMode refuses them.
PixelFormat FormatForDepth(DWORD bitsPerPixel) {
  return bitsPerPixel == 16 ? PixelFormat::Rgb565 : bitsPerPixel == 32 ? PixelFormat::Xrgb8888 : PixelFormat::Unknown;
}

}  // namespace

HRESULT DirectDrawCreateEx(GUID* driverGuid, void** directDraw, REFIID iid, IUnknown* outer) {
  if (!directDraw) return DDERR_INVALIDPARAMS;
  *directDraw = nullptr;
  // The result has already been cleared, so each failure from here on leaves the caller a null
  // pointer.
  if (outer) return DDERR_INVALIDPARAMS;  // not aggregatable
  if (!(iid == IID_IDirectDraw7)) return E_NOINTERFACE;
  const DisplayDriverEntry* driver = FindDisplayDriver(driverGuid);
  if (!driver) return DDERR_INVALIDPARAMS;
  // The non-throwing form turns exhausted memory into a status code instead of an exception
  // leaving the interface.
  auto* created = new (std::nothrow) DirectDraw(*driver);
  if (!created) return DDERR_OUTOFMEMORY;
  *directDraw = static_cast<IDirectDraw7*>(created);
  return S_OK;
}

// Until a mode is set the display counts as 32-bit, the same format that RestoreDisplayMode goes
// back to.
DirectDraw::DirectDraw(const DisplayDriverEntry& driverEntry)
    : displayFormat(DescribePixelFormat(PixelFormat::Xrgb8888)), driver(driverEntry) {}

DirectDraw::~DirectDraw() {
  // Gives the desktop back even if the program never restored the mode itself.
  if (exclusive || modeSet) RestoreDisplayMode();
  DestroyAggregatedDirect3D(direct3D);
}

// The Direct3D object is made on the first request and reused afterwards. References handed out
// for it are counted on this object, which destroys it in its own destructor.
HRESULT DirectDraw::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IDirectDraw7 || iid == IID_IUnknown) {
    *object = static_cast<IDirectDraw7*>(this);
  } else if (iid == IID_IDirect3D7) {
    if (!direct3D) direct3D = CreateAggregatedDirect3D(this);
    if (!direct3D) return E_OUTOFMEMORY;
    *object = direct3D;
  } else {
    return E_NOINTERFACE;
  }
  // Reached only on success, so a refused interface never changes the count.
  AddRef();
  return S_OK;
}

ULONG DirectDraw::AddRef() { return ++references; }

ULONG DirectDraw::Release() {
  const ULONG remaining = --references;
  if (remaining == 0) delete this;
  return remaining;
}

// Sorts requests by their caps: primary with flip becomes a chain, primary alone a single screen
// surface, and the rest a surface of the size the caller gives.
HRESULT DirectDraw::CreateSurface(DDSURFACEDESC2* description, IDirectDrawSurface7** surface, IUnknown* outer) {
  if (!surface) return DDERR_INVALIDPARAMS;
  *surface = nullptr;
  if (!description || description->dwSize != sizeof(DDSURFACEDESC2) || outer) return DDERR_INVALIDPARAMS;

  // Caps count only when flagged as valid; otherwise they are taken as none, which leads to a
  // plain surface in system memory.
  DDSCAPS2 caps = (description->dwFlags & DDSD_CAPS) ? description->ddsCaps : DDSCAPS2{};
  if (caps.dwCaps & DDSCAPS_PRIMARYSURFACE) {
    if (caps.dwCaps & DDSCAPS_FLIP) return CreateFlippingChain(*description, surface);
    return CreatePrimary(caps, surface);
  }
  // Chains exist only for the primary surface, so other compound surfaces are refused.
  if (caps.dwCaps & (DDSCAPS_FLIP | DDSCAPS_COMPLEX)) return DDERR_UNSUPPORTED;
  if ((caps.dwCaps & DDSCAPS_SYSTEMMEMORY) && (caps.dwCaps & DDSCAPS_VIDEOMEMORY)) return DDERR_INVALIDCAPS;
  if (!(caps.dwCaps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY))) caps.dwCaps |= DDSCAPS_SYSTEMMEMORY;

  const DWORD sizeFlags = DDSD_WIDTH | DDSD_HEIGHT;
  // Both bits must be present, hence the comparison with the whole mask and not with zero.
  if ((description->dwFlags & sizeFlags) != sizeFlags) return DDERR_INVALIDPARAMS;
  // Larger values would turn negative when converted to int below.
  if (description->dwWidth == 0 || description->dwHeight == 0 || description->dwWidth > 0x7FFFFFFF ||
      description->dwHeight > 0x7FFFFFFF)
    return DDERR_INVALIDPARAMS;

  PixelFormat format;
  if (description->dwFlags & DDSD_PIXELFORMAT) {
    format = ClassifyPixelFormat(description->ddpfPixelFormat);
  } else {
    // A colour surface takes the display's format by default. A depth surface has no default, so
    // leaving out its format ends in DDERR_INVALIDPIXELFORMAT.
    format = (caps.dwCaps & DDSCAPS_ZBUFFER) ? PixelFormat::Unknown : ClassifyPixelFormat(displayFormat);
  }
  if (format == PixelFormat::Unknown) return DDERR_INVALIDPIXELFORMAT;
  // Format and caps must agree both ways: no depth format without DDSCAPS_ZBUFFER, and no colour
  // format with it.
  if (IsDepthFormat(format) != ((caps.dwCaps & DDSCAPS_ZBUFFER) != 0)) return DDERR_INVALIDPIXELFORMAT;

  const DWORD stage = (description->dwFlags & DDSD_TEXTURESTAGE) ? description->dwTextureStage : 0;
  Surface* created = nullptr;
  const HRESULT status = Surface::Create(this, caps, static_cast<int>(description->dwWidth),
                                         static_cast<int>(description->dwHeight), format, stage, &created);
  if (FAILED(status)) return status;
  *surface = created;
  return S_OK;
}

// The size in the caller's description plays no part; the surface always covers the whole screen.
HRESULT DirectDraw::CreatePrimary(const DDSCAPS2& caps, IDirectDrawSurface7** surface) {
  // The screen: the display mode in full screen, else the desktop.
  const HostDisplayMode desktop = CurrentHost().DesktopSize();
  const int width = modeSet ? static_cast<int>(modeWidth) : desktop.width;
  const int height = modeSet ? static_cast<int>(modeHeight) : desktop.height;
  DDSCAPS2 primaryCaps = caps;
  primaryCaps.dwCaps |= DDSCAPS_VIDEOMEMORY;
  Surface* created = nullptr;
  const HRESULT status =
      Surface::Create(this, primaryCaps, width, height, ClassifyPixelFormat(displayFormat), 0, &created);
  if (FAILED(status)) return status;
  *surface = created;
  return S_OK;
}

HRESULT DirectDraw::CreateFlippingChain(const DDSURFACEDESC2& description, IDirectDrawSurface7** surface) {
  // The back buffer is sized from the mode, so a mode must have been set first.
  if (!exclusive || !modeSet) return DDERR_NOEXCLUSIVEMODE;
  if (!(description.dwFlags & DDSD_BACKBUFFERCOUNT) || description.dwBackBufferCount != 1) return DDERR_INVALIDPARAMS;
  if (description.ddsCaps.dwCaps2 & DDSCAPS2_STEREOSURFACELEFT) return DDERR_UNSUPPORTED;

  IDirectDrawSurface7* front = nullptr;
  HRESULT status = CreatePrimary(description.ddsCaps, &front);
  if (FAILED(status)) return status;
  DDSCAPS2 backCaps{DDSCAPS_BACKBUFFER | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 0, 0, {0}};
  Surface* back = nullptr;
  status = Surface::Create(this, backCaps, static_cast<int>(modeWidth), static_cast<int>(modeHeight),
                           ClassifyPixelFormat(displayFormat), 0, &back);
  if (SUCCEEDED(status)) {
    // Attaching gives the front surface its own reference to the back buffer. The creator's
    // reference is then dropped, which leaves the front as the owner or, if attaching failed,
    // gives the back buffer up.
    status = front->AddAttachedSurface(back);
    if (SUCCEEDED(status)) back->BelongToChain();
    back->Release();  // the chain holds it
  }
  // All or nothing: without a back buffer the front goes too, and the caller's pointer stays null
  // as CreateSurface set it.
  if (FAILED(status)) {
    front->Release();
    return status;
  }
  *surface = front;
  return S_OK;
}

HRESULT DirectDraw::CreateClipper(DWORD, IDirectDrawClipper** clipper, IUnknown* outer) {
  if (!clipper || outer) return DDERR_INVALIDPARAMS;
  *clipper = new (std::nothrow) Clipper;
  return *clipper ? S_OK : DDERR_OUTOFMEMORY;
}

HRESULT DirectDraw::GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) {
  if (!driverCaps && !emulationCaps) return DDERR_INVALIDPARAMS;
  for (DDCAPS* caps : {driverCaps, emulationCaps}) {
    if (!caps) continue;
    // The caller must fill in dwSize for each structure it passes; either pointer may be null, but
    // not both.
    if (caps->dwSize != sizeof(DDCAPS)) return DDERR_INVALIDPARAMS;
    *caps = DDCAPS{};
    caps->dwSize = sizeof(DDCAPS);
  }
  // Has to follow the loop, which clears the structures. Only the driver's caps get this bit,
  // never the emulation caps.
  if (driverCaps && driver.canRenderWindowed) driverCaps->dwCaps2 |= DDCAPS2_CANRENDERWINDOWED;
  return S_OK;
}

HRESULT DirectDraw::EnumDisplayModes(DWORD, DDSURFACEDESC2*, void* context, LPDDENUMMODESCALLBACK2 callback) {
  if (!callback) return DDERR_INVALIDPARAMS;
  for (const DisplayModeEntry& mode : driver.modes) {
    // Built afresh for each mode, so changes by the callback do not carry over. It lives only
    // during the call, so the callback must copy what it wants to keep.
    DDSURFACEDESC2 description{};
    description.dwSize = sizeof description;
    description.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_PITCH | DDSD_REFRESHRATE;
    description.dwWidth = mode.width;
    description.dwHeight = mode.height;
    description.ddpfPixelFormat = DescribePixelFormat(FormatForDepth(mode.bitsPerPixel));
    // Written over the format's own value so that a depth unknown to FormatForDepth is still
    // reported as the driver lists it.
    description.ddpfPixelFormat.dwRGBBitCount = mode.bitsPerPixel;
    // Bytes per row: 640 pixels at 16 bits give 1280.
    description.lPitch = static_cast<LONG>(mode.width * mode.bitsPerPixel / 8);
    if (mode.stereo) description.ddsCaps.dwCaps2 |= DDSCAPS2_STEREOSURFACELEFT;
    // Cancelling is not an error; the enumeration still returns S_OK.
    if (callback(&description, context) == DDENUMRET_CANCEL) break;
  }
  return S_OK;
}

HRESULT DirectDraw::GetDisplayMode(DDSURFACEDESC2* description) {
  if (!description || description->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
  const HostDisplayMode desktop = CurrentHost().DesktopSize();
  *description = DDSURFACEDESC2{};
  description->dwSize = sizeof(DDSURFACEDESC2);
  description->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  // The same choice as in CreatePrimary, so the reported size matches that of a primary surface
  // created now.
  description->dwWidth = modeSet ? modeWidth : static_cast<DWORD>(desktop.width);
  description->dwHeight = modeSet ? modeHeight : static_cast<DWORD>(desktop.height);
  description->ddpfPixelFormat = displayFormat;
  return S_OK;
}

HRESULT DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD, DWORD) {
  if (!exclusive) return DDERR_NOEXCLUSIVEMODE;
  // Width, height and depth must all match one entry of the driver's list; there is no rounding to
  // a near mode.
  const bool offered = std::any_of(driver.modes.begin(), driver.modes.end(), [&](const DisplayModeEntry& mode) {
    return mode.width == width && mode.height == height && mode.bitsPerPixel == bitsPerPixel;
  });
  const PixelFormat format = FormatForDepth(bitsPerPixel);
  // Both checks come before any member changes, so a refused mode leaves the current one in place.
  if (!offered || format == PixelFormat::Unknown) return DDERR_INVALIDMODE;
  displayFormat = DescribePixelFormat(format);
  modeSet = true;
  modeWidth = width;
  modeHeight = height;
  CurrentHost().SetFullScreen(true, static_cast<int>(width), static_cast<int>(height));
  return S_OK;
}

HRESULT DirectDraw::RestoreDisplayMode() {
  // The host is told only if a mode was set, so repeated calls do no harm. The old width and
  // height remain but are not read while modeSet is false.
  if (modeSet) CurrentHost().SetFullScreen(false, 0, 0);
  modeSet = false;
  displayFormat = DescribePixelFormat(PixelFormat::Xrgb8888);
  return S_OK;
}

HRESULT DirectDraw::SetCooperativeLevel(HWND window, DWORD flags) {
  const bool wantsExclusive = (flags & DDSCL_EXCLUSIVE) != 0;
  // Exclusive and full screen must be asked for together: 0x11 passes, while 0x10 or 0x01 alone is
  // refused.
  if (wantsExclusive != ((flags & DDSCL_FULLSCREEN) != 0)) return DDERR_INVALIDPARAMS;
  if (!wantsExclusive && !(flags & DDSCL_NORMAL)) return DDERR_INVALIDPARAMS;
  if (wantsExclusive && !IsWindow(window)) return DDERR_INVALIDPARAMS;
  cooperativeWindow = window;
  // Going back to normal gives up the mode as well. A repeated exclusive request, perhaps with
  // another window, keeps it.
  if (!wantsExclusive && exclusive) RestoreDisplayMode();
  exclusive = wantsExclusive;
  return S_OK;
}
