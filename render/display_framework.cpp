/*
 * Opens DirectDraw and Direct3D 7 for one window, shows finished frames and lets everything go
 * again. Opening runs in a fixed order, because each step uses what an earlier one made:
 * DirectDraw, the surfaces, the device that renders into the back buffer and, if asked for, a
 * depth buffer. The first step that fails ends the run, and Close releases whatever exists by
 * then. Presenting flips or copies according to the full-screen choice stored at opening.
 */
#include "render/display_framework.h"

#include <cstring>

#include "app/error_report.h"
#include "render/picture_frame.h"

namespace {

// Exclusive full-screen access is what permits the mode change and the flipping chain.
// DDSCL_FPUSETUP lets Direct3D leave a 32-bit x86 FPU in single precision, so double arithmetic on
// this thread may lose digits.
constexpr DWORD kFullScreenLevel = DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE | DDSCL_FPUSETUP;
constexpr DWORD kWindowedLevel = DDSCL_NORMAL | DDSCL_FPUSETUP;

// Running out of video memory passes through unchanged, so a caller can tell it from the step's
// own code, which replaces other errors.
HRESULT SurfaceFailure(HRESULT status, HRESULT ownStatus) {
  return status == DDERR_OUTOFVIDEOMEMORY ? status : ownStatus;
}

// Takes the first offered depth format as deep as the wanted one (held in dwRGBBitCount).
HRESULT MatchDepthFormat(DDPIXELFORMAT* offered, void* context) {
  auto* wanted = static_cast<DDPIXELFORMAT*>(context);
  // Both names are members of one union, so the struct carries the request in and the result out.
  // The copy also fills in dwSize, by which AttachDepthBuffer knows that a match was found.
  if (offered->dwZBufferBitDepth != wanted->dwRGBBitCount) return D3DENUMRET_OK;
  std::memcpy(wanted, offered, sizeof(DDPIXELFORMAT));
  return D3DENUMRET_CANCEL;
}

// Gives the count Release reports, or 0 for a null pointer. Clearing the pointer lets Close run
// twice, or on a half-opened holder, without releasing anything again.
template <typename Interface>
ULONG ReleaseAndClear(Interface*& object) {
  ULONG remaining = 0;
  if (object) remaining = object->Release();
  object = nullptr;
  return remaining;
}

}  // namespace

DisplayFramework::~DisplayFramework() { Close(); }

HRESULT DisplayFramework::Open(HWND newWindow, GUID* driverGuid, GUID* deviceGuid, ModeInfo* mode, DWORD flags) {
  const bool wantFullScreen = (flags & DISPLAY_FULL_SCREEN) != 0;
  // Tested before Close, so bad arguments leave the current display open. Only a windowed display
  // may come without a mode.
  if (!newWindow || !deviceGuid || (wantFullScreen && !mode)) return E_INVALIDARG;
  // A holder opened again lets go of what it held first.
  Close();

  window = newWindow;
  fullScreen = wantFullScreen ? 1 : 0;
  // The full-screen test must come before mode is read, since mode may be null in a window. Stereo
  // that the mode lacks is dropped and opening goes on.
  stereo = (flags & DISPLAY_STEREO) && wantFullScreen && (mode->ddsCaps.dwCaps2 & DDSCAPS2_STEREOSURFACELEFT) ? 1 : 0;
  const bool hardware = *deviceGuid == IID_IDirect3DHALDevice || *deviceGuid == IID_IDirect3DTnLHalDevice;
  zBufferMemory = hardware ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;

  HRESULT status = OpenDirectDraw(driverGuid);
  if (SUCCEEDED(status)) status = fullScreen ? BuildFullScreenChain(*mode) : BuildWindowedSurfaces();
  if (SUCCEEDED(status)) status = OpenDevice(deviceGuid);
  if (SUCCEEDED(status) && (flags & DISPLAY_DEPTH_BUFFER)) status = AttachDepthBuffer(deviceGuid);
  if (FAILED(status)) {
    // The caller gets the failed step's status, not the result of this Close.
    Close();
    return status;
  }
  return S_OK;
}

HRESULT DisplayFramework::OpenDirectDraw(GUID* driverGuid) {
  if (FAILED(DirectDrawCreateEx(driverGuid, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr)))
    return DISPLAY_NO_DIRECTDRAW;
  if (FAILED(directDraw->SetCooperativeLevel(window, fullScreen ? kFullScreenLevel : kWindowedLevel)))
    return DISPLAY_NO_COOPERATIVE_LEVEL;
  // Read before any mode change, so this is the desktop's own depth. An 8-bit desktop is refused
  // even if the full-screen mode asked for has 16 bits.
  DDSURFACEDESC2 desktop;
  std::memset(&desktop, 0, sizeof desktop);
  desktop.dwSize = sizeof desktop;
  directDraw->GetDisplayMode(&desktop);
  if (desktop.ddpfPixelFormat.dwRGBBitCount <= 8) return DISPLAY_DESKTOP_TOO_FEW_COLOURS;
  return S_OK;
}

HRESULT DisplayFramework::BuildFullScreenChain(const ModeInfo& mode) {
  screenRect = RECT{0, 0, static_cast<LONG>(mode.dwWidth), static_cast<LONG>(mode.dwHeight)};
  width = static_cast<int>(mode.dwWidth);
  height = static_cast<int>(mode.dwHeight);
  if (FAILED(directDraw->SetDisplayMode(mode.dwWidth, mode.dwHeight, mode.ddpfPixelFormat.dwRGBBitCount,
                                        mode.dwRefreshRate, 0)))
    return DISPLAY_BAD_MODE;

  DDSURFACEDESC2 description;
  std::memset(&description, 0, sizeof description);
  description.dwSize = sizeof description;
  description.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  description.dwBackBufferCount = 1;
  description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
  if (stereo) {
    description.ddsCaps.dwCaps |= DDSCAPS_VIDEOMEMORY;
    description.ddsCaps.dwCaps2 |= DDSCAPS2_STEREOSURFACELEFT;
  }
  const HRESULT created = directDraw->CreateSurface(&description, &frontBuffer, nullptr);
  if (FAILED(created)) return SurfaceFailure(created, DISPLAY_NO_PRIMARY);

  DDSCAPS2 backCaps{DDSCAPS_BACKBUFFER, 0, 0, {0}};
  if (FAILED(frontBuffer->GetAttachedSurface(&backCaps, &backBuffer))) return DISPLAY_NO_BACK_BUFFER;
  backBuffer->AddRef();
  // The left eye's surface is fetched separately so that the depth buffer can be attached to it
  // too.
  if (stereo) {
    DDSCAPS2 leftCaps{0, DDSCAPS2_STEREOSURFACELEFT, 0, {0}};
    if (FAILED(backBuffer->GetAttachedSurface(&leftCaps, &backBufferLeft))) return DISPLAY_NO_BACK_BUFFER;
    backBufferLeft->AddRef();
  }
  return S_OK;
}

HRESULT DisplayFramework::BuildWindowedSurfaces() {
  RECT client;
  GetClientRect(window, &client);
  // The primary covers the whole desktop, so the corners are turned into screen coordinates. A 640
  // × 480 client area at (100, 120) gives {100, 120, 740, 600}.
  POINT topLeft{client.left, client.top}, bottomRight{client.right, client.bottom};
  ClientToScreen(window, &topLeft);
  ClientToScreen(window, &bottomRight);
  screenRect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  width = screenRect.right - screenRect.left;
  height = screenRect.bottom - screenRect.top;

  DDSURFACEDESC2 description;
  std::memset(&description, 0, sizeof description);
  description.dwSize = sizeof description;
  description.dwFlags = DDSD_CAPS;
  description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  HRESULT created = directDraw->CreateSurface(&description, &frontBuffer, nullptr);
  if (FAILED(created)) return SurfaceFailure(created, DISPLAY_NO_PRIMARY);

  // Keeps Present from painting over windows that cover this one. The primary holds its own
  // reference after SetClipper, so the local one can go at once.
  IDirectDrawClipper* clipper = nullptr;
  if (FAILED(directDraw->CreateClipper(0, &clipper, nullptr))) return DISPLAY_NO_CLIPPER;
  clipper->SetHWnd(0, window);
  frontBuffer->SetClipper(clipper);
  clipper->Release();

  std::memset(&description, 0, sizeof description);
  description.dwSize = sizeof description;
  description.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  description.dwWidth = static_cast<DWORD>(width);
  description.dwHeight = static_cast<DWORD>(height);
  description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
  created = directDraw->CreateSurface(&description, &backBuffer, nullptr);
  if (FAILED(created)) return SurfaceFailure(created, DISPLAY_NO_BACK_BUFFER);
  return S_OK;
}

HRESULT DisplayFramework::OpenDevice(GUID* deviceGuid) {
  if (FAILED(directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D))))
    return DISPLAY_NO_DIRECT3D;
  if (FAILED(direct3D->CreateDevice(*deviceGuid, backBuffer, &device))) return DISPLAY_NO_DEVICE;
  // All of the target at 4:3; on another shape, where the picture keeps its proportions.
  const D3DVIEWPORT7 viewport = PictureViewport(width, height, ChosenPictureAspect());
  if (FAILED(device->SetViewport(&viewport))) return DISPLAY_NO_VIEWPORT;
  return S_OK;
}

HRESULT DisplayFramework::AttachDepthBuffer(GUID* deviceGuid) {
  D3DDEVICEDESC7 caps;
  std::memset(&caps, 0, sizeof caps);
  device->GetCaps(&caps);
  // Such a device removes hidden surfaces without a depth buffer; zBuffer stays null and opening
  // still succeeds.
  if (caps.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_ZBUFFERLESSHSR) return S_OK;

  DDSURFACEDESC2 description;
  std::memset(&description, 0, sizeof description);
  description.dwSize = sizeof description;
  // Supplies the size for the depth surface, and the back buffer's colour depth as the first depth
  // to look for.
  backBuffer->GetSurfaceDesc(&description);
  description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  description.ddsCaps.dwCaps = zBufferMemory | DDSCAPS_ZBUFFER;
  description.ddpfPixelFormat.dwSize = 0;  // no format found yet; the bit count is the wanted depth
  direct3D->EnumZBufferFormats(*deviceGuid, MatchDepthFormat, &description.ddpfPixelFormat);
  if (description.ddpfPixelFormat.dwSize == 0) {
    // With a 32-bit back buffer and only 16- and 24-bit depth formats offered, the first search
    // finds nothing and this one takes 16.
    description.ddpfPixelFormat.dwRGBBitCount = 16;
    direct3D->EnumZBufferFormats(*deviceGuid, MatchDepthFormat, &description.ddpfPixelFormat);
    if (description.ddpfPixelFormat.dwSize == 0) return DISPLAY_NO_DEPTH_BUFFER;
  }

  const HRESULT created = directDraw->CreateSurface(&description, &zBuffer, nullptr);
  if (FAILED(created)) return SurfaceFailure(created, DISPLAY_NO_DEPTH_BUFFER);
  if (FAILED(backBuffer->AddAttachedSurface(zBuffer))) return DISPLAY_NO_DEPTH_BUFFER;
  if (stereo && FAILED(backBufferLeft->AddAttachedSurface(zBuffer))) return DISPLAY_NO_DEPTH_BUFFER;
  // The device was created before the depth buffer was attached; setting the same target again
  // makes it take the buffer up.
  if (FAILED(device->SetRenderTarget(backBuffer, 0))) return DISPLAY_NO_DEPTH_BUFFER;
  return S_OK;
}

HRESULT DisplayFramework::Close() {
  // Exclusive mode ends while DirectDraw is still held. The device goes before the surfaces it
  // renders to, and DirectDraw goes last.
  if (directDraw) directDraw->SetCooperativeLevel(window, DDSCL_NORMAL);
  const ULONG deviceReferences = ReleaseAndClear(device);
  ReleaseAndClear(backBuffer);
  ReleaseAndClear(backBufferLeft);
  ReleaseAndClear(zBuffer);
  ReleaseAndClear(frontBuffer);
  ReleaseAndClear(direct3D);
  const ULONG directDrawReferences = ReleaseAndClear(directDraw);
  return deviceReferences != 0 || directDrawReferences != 0 ? DISPLAY_REFERENCES_LEFT : S_OK;
}

HRESULT DisplayFramework::Present() {
  if (!frontBuffer) return DISPLAY_NOT_READY;
  if (fullScreen) return frontBuffer->Flip(nullptr, stereo ? DDFLIP_WAIT | DDFLIP_STEREO : DDFLIP_WAIT);
  return frontBuffer->Blt(&screenRect, backBuffer, nullptr, DDBLT_WAIT, nullptr);
}

HRESULT DisplayFramework::RestoreLostSurfaces() {
  // Restoring brings back the surfaces' memory but not their pixels, which must be drawn or loaded
  // again.
  if (directDraw) directDraw->RestoreAllSurfaces();
  return S_OK;
}

void DisplayFramework::TrackWindowPosition(int x, int y) {
  if (fullScreen) return;
  // The size stays as Open measured it: 640 × 480 moved to (50, 60) gives {50, 60, 690, 540},
  // where the next Present copies to.
  screenRect = RECT{x, y, x + width, y + height};
}

HRESULT DisplayFramework::ShowDesktopSurface(BOOL redrawFrame) {
  if (!directDraw || !fullScreen) return S_OK;
  // GDI draws into one fixed surface of the chain, which a flip may have left hidden; this brings
  // it to the front so that menus and dialogs can be seen.
  directDraw->FlipToGDISurface();
  if (redrawFrame) {
    DrawMenuBar(window);
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME);
  }
  return S_OK;
}
