#include "platform/ddraw/direct_draw.h"

#include <new>

#include "platform/d3d/direct3d.h"
#include "platform/ddraw/surface.h"

HRESULT DirectDrawCreateEx(GUID* driverGuid, void** directDraw, REFIID iid, IUnknown* outer) {
  if (!directDraw) return DDERR_INVALIDPARAMS;
  *directDraw = nullptr;
  if (driverGuid || outer) return DDERR_INVALIDPARAMS;  // only the primary display driver, not aggregatable
  if (!(iid == IID_IDirectDraw7)) return E_NOINTERFACE;
  auto* created = new (std::nothrow) DirectDraw();
  if (!created) return DDERR_OUTOFMEMORY;
  *directDraw = static_cast<IDirectDraw7*>(created);
  return S_OK;
}

DirectDraw::DirectDraw() : displayFormat(DescribePixelFormat(PixelFormat::Xrgb8888)) {}

DirectDraw::~DirectDraw() { DestroyAggregatedDirect3D(direct3D); }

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
  AddRef();
  return S_OK;
}

ULONG DirectDraw::AddRef() { return ++references; }

ULONG DirectDraw::Release() {
  const ULONG remaining = --references;
  if (remaining == 0) delete this;
  return remaining;
}

HRESULT DirectDraw::CreateSurface(DDSURFACEDESC2* description, IDirectDrawSurface7** surface, IUnknown* outer) {
  if (!surface) return DDERR_INVALIDPARAMS;
  *surface = nullptr;
  if (!description || description->dwSize != sizeof(DDSURFACEDESC2) || outer) return DDERR_INVALIDPARAMS;

  DDSCAPS2 caps = (description->dwFlags & DDSD_CAPS) ? description->ddsCaps : DDSCAPS2{};
  if (caps.dwCaps & (DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX)) return DDERR_UNSUPPORTED;
  if ((caps.dwCaps & DDSCAPS_SYSTEMMEMORY) && (caps.dwCaps & DDSCAPS_VIDEOMEMORY)) return DDERR_INVALIDCAPS;
  if (!(caps.dwCaps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY))) caps.dwCaps |= DDSCAPS_SYSTEMMEMORY;

  const DWORD sizeFlags = DDSD_WIDTH | DDSD_HEIGHT;
  if ((description->dwFlags & sizeFlags) != sizeFlags) return DDERR_INVALIDPARAMS;
  if (description->dwWidth == 0 || description->dwHeight == 0 || description->dwWidth > 0x7FFFFFFF ||
      description->dwHeight > 0x7FFFFFFF)
    return DDERR_INVALIDPARAMS;

  PixelFormat format;
  if (description->dwFlags & DDSD_PIXELFORMAT) {
    format = ClassifyPixelFormat(description->ddpfPixelFormat);
  } else {
    format = (caps.dwCaps & DDSCAPS_ZBUFFER) ? PixelFormat::Unknown : ClassifyPixelFormat(displayFormat);
  }
  if (format == PixelFormat::Unknown) return DDERR_INVALIDPIXELFORMAT;
  if (IsDepthFormat(format) != ((caps.dwCaps & DDSCAPS_ZBUFFER) != 0)) return DDERR_INVALIDPIXELFORMAT;

  const DWORD stage = (description->dwFlags & DDSD_TEXTURESTAGE) ? description->dwTextureStage : 0;
  Surface* created = nullptr;
  const HRESULT status = Surface::Create(this, caps, static_cast<int>(description->dwWidth),
                                         static_cast<int>(description->dwHeight), format, stage, &created);
  if (FAILED(status)) return status;
  *surface = created;
  return S_OK;
}
