/*
 * Implements a reference-counted surface over one block of memory, which Lock, Blt, GetDC and the
 * host work on. A keeper may hold newer pixels elsewhere; drawnElsewhere marks that, and Lock, Blt
 * and GetDC call BringToMemory before they touch memory. Changes move contentVersion on, and the
 * texel and quad copies are rebuilt when the version they recorded differs. Lock and GetDC share
 * the locked flag, so one is refused while the other holds the surface. Flip, and Blt to a primary
 * surface, show a picture through the keeper or the host and leave this surface's own pixels
 * alone.
 */
#include "platform/ddraw/surface.h"

#include <algorithm>
#include <new>

#include "platform/ddraw/stretch_blit.h"
#include "platform/host/host.h"

namespace {

bool ResolveRect(const RECT* rect, int width, int height, RECT* resolved) {
  if (!rect) {
    *resolved = RECT{0, 0, width, height};
    return true;
  }
  // Right and bottom are exclusive: on a surface 640 wide, a right edge of 640 passes and 641
  // fails. Nothing is clipped, so offsets computed from an accepted rectangle stay inside the
  // pixels.
  if (rect->left < 0 || rect->top < 0 || rect->right > width || rect->bottom > height || rect->left >= rect->right ||
      rect->top >= rect->bottom)
    return false;
  *resolved = *rect;
  return true;
}

// Edges that merely touch do not count: columns 0 to 10 and 10 to 20 are apart.
bool Overlaps(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

HRESULT Surface::Create(IDirectDraw7* owner, const DDSCAPS2& caps, int width, int height, PixelFormat format,
                        DWORD textureStage, Surface** surface) {
  if (!surface || width <= 0 || height <= 0 || format == PixelFormat::Unknown) return DDERR_INVALIDPARAMS;
  *surface = nullptr;
  constexpr int kLargestSide = 16384;
  // The cap bounds the block at 16384 rows of 65536 bytes, 1 GiB plus the tail, and keeps the
  // pitch well within an int.
  if (width > kLargestSide || height > kLargestSide) return DDERR_OUTOFMEMORY;
  // Rows start on 16-byte boundaries.
  const int pitch = (width * BytesPerPixel(format) + 15) & ~15;
  // The closing parentheses zero the block, so a new surface starts with zero bytes. A 16-bit
  // surface 5 pixels wide needs 10 bytes a row, which rounds up to a pitch of 16.
  std::unique_ptr<std::uint8_t[]> pixels(
      new (std::nothrow) std::uint8_t[static_cast<std::size_t>(pitch) * height + kSurfaceTailBytes]());
  if (!pixels) return DDERR_OUTOFMEMORY;
  // The count starts at one, and that reference belongs to the caller.
  auto* created = new (std::nothrow) Surface(owner, caps, width, height, pitch, format, textureStage, std::move(pixels));
  if (!created) return DDERR_OUTOFMEMORY;
  *surface = created;
  return S_OK;
}

Surface::Surface(IDirectDraw7* owner, const DDSCAPS2& caps, int width, int height, int pitch, PixelFormat format,
                 DWORD textureStage, std::unique_ptr<std::uint8_t[]> pixels)
    : owner(owner),
      caps(caps),
      width(width),
      height(height),
      pitch(pitch),
      format(format),
      textureStage(textureStage),
      pixels(std::move(pixels)) {
  if (owner) owner->AddRef();
}

Surface::~Surface() {
  // The keeper is told first, while the surface's pixels and members still exist for it to look
  // at.
  if (keeper) keeper->Forget(*this);
  if (context) DeleteDC(context);
  if (clipper) clipper->Release();
  for (Surface* surface : attached) {
    // Chain members are deleted whatever their count, so a pointer to one got from
    // GetAttachedSurface ends with the front surface. Other attachments just give back the
    // reference taken when they were attached.
    if (surface->partOfChain)
      delete surface;
    else
      surface->Release();
  }
  if (owner) owner->Release();
}

HRESULT Surface::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!(iid == IID_IUnknown)) return E_NOINTERFACE;
  *object = static_cast<IUnknown*>(this);
  AddRef();
  return S_OK;
}

ULONG Surface::AddRef() { return ++references; }

ULONG Surface::Release() {
  // The count is copied to a local because the member is gone once the surface deletes itself.
  const ULONG remaining = --references;
  if (remaining == 0) delete this;
  return remaining;
}

HRESULT Surface::GetSurfaceDesc(DDSURFACEDESC2* description) {
  if (!description) return DDERR_INVALIDPARAMS;
  *description = DDSURFACEDESC2{};
  description->dwSize = sizeof *description;
  description->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
  description->dwWidth = static_cast<DWORD>(width);
  description->dwHeight = static_cast<DWORD>(height);
  description->lPitch = pitch;
  description->ddpfPixelFormat = DescribePixelFormat(format);
  description->ddsCaps = caps;
  description->dwTextureStage = textureStage;
  return S_OK;
}

HRESULT Surface::Lock(RECT* rect, DDSURFACEDESC2* description, DWORD, void*) {
  if (!description) return DDERR_INVALIDPARAMS;
  RECT area;
  if (!ResolveRect(rect, width, height, &area)) return DDERR_INVALIDRECT;
  if (locked) return DDERR_SURFACEBUSY;
  // Without this the program would read old pixels, and its own writes would be overwritten when
  // the keeper's pixels arrived later.
  BringToMemory();
  GetSurfaceDesc(description);
  description->dwFlags |= DDSD_LPSURFACE;
  // Points at the rectangle's corner, not the surface's start: left 10, top 2 on a 16-bit surface
  // is two pitches plus 20 bytes in.
  description->lpSurface = Row(area.top) + area.left * BytesPerPixel(format);
  locked = true;
  return S_OK;
}

HRESULT Surface::Unlock(RECT*) {
  if (!locked) return DDERR_NOTLOCKED;
  locked = false;
  // Lock does not look at its flags, so a lock taken just for reading counts as a change too.
  ++contentVersion;
  PrepareSamplingCopies();
  return S_OK;
}

HRESULT Surface::Blt(RECT* destRect, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) {
  if (caps.dwCaps & DDSCAPS_PRIMARYSURFACE) {
    // The screen: the host shows the whole picture where the window is, clipped to the screen.
    auto* from = dynamic_cast<Surface*>(source);
    if (!from || (flags & DDBLT_COLORFILL)) return DDERR_UNSUPPORTED;
    if (from->locked) return DDERR_SURFACEBUSY;
    // Asking uses up the report, since a keeper tells of a loss once; the answer has to reach the
    // caller here.
    if (from->keeper && from->keeper->Lost(*from)) return DDERR_SURFACELOST;
    const int screenX = destRect ? destRect->left : 0, screenY = destRect ? destRect->top : 0;
    // drawnElsewhere implies a keeper: DrawnElsewhere sets it only when there is one, and
    // SetKeeper and ReleaseKeeper leave it cleared. That is why keeper is used here without a
    // test.
    if (from->drawnElsewhere && from->keeper->Present(*from, screenX, screenY)) return S_OK;
    // Bringing pixels to memory is skipped when the host does not want them; the frame passed on
    // may then hold older pixels.
    if (CurrentHost().WantsFramePixels()) from->BringToMemory();
    CurrentHost().PresentFrame(from->Pixels(), screenX, screenY);
    return S_OK;
  }
  RECT destinationArea;
  if (!ResolveRect(destRect, width, height, &destinationArea)) return DDERR_INVALIDRECT;
  if (locked) return DDERR_SURFACEBUSY;
  // Needed even for a fill. The fill may cover just part of the surface, and a mark left standing
  // would let a later fetch overwrite it.
  BringToMemory();
  const PixelRect destination{Row(destinationArea.top) + destinationArea.left * BytesPerPixel(format), pitch,
                              destinationArea.right - destinationArea.left,
                              destinationArea.bottom - destinationArea.top, format};
  if (flags & DDBLT_COLORFILL) {
    if (!fx) return DDERR_INVALIDPARAMS;
    FillRect(destination, fx->dwFillColor);
    ++contentVersion;
    return S_OK;
  }

  auto* from = dynamic_cast<Surface*>(source);
  if (!from) return DDERR_INVALIDPARAMS;
  RECT sourceArea;
  if (!ResolveRect(sourceRect, from->width, from->height, &sourceArea)) return DDERR_INVALIDRECT;
  if (from->locked) return DDERR_SURFACEBUSY;
  // Copying within one surface is allowed while the areas are apart; overlapping ones could read
  // pixels the copy had already replaced.
  if (from == this && Overlaps(sourceArea, destinationArea)) return DDERR_UNSUPPORTED;
  from->BringToMemory();
  const PixelRect sourcePixels{from->Row(sourceArea.top) + sourceArea.left * BytesPerPixel(from->format), from->pitch,
                               sourceArea.right - sourceArea.left, sourceArea.bottom - sourceArea.top, from->format};
  if (!StretchBlit(destination, sourcePixels)) return DDERR_INVALIDPIXELFORMAT;
  ++contentVersion;
  PrepareSamplingCopies();
  return S_OK;
}

namespace {

SurfaceKeeper*& TextureKeeperSlot() {
  static SurfaceKeeper* keeper = nullptr;
  return keeper;
}

}  // namespace

void Surface::SetTextureKeeper(SurfaceKeeper* newKeeper) { TextureKeeperSlot() = newKeeper; }

SurfaceKeeper* Surface::TextureKeeper() { return TextureKeeperSlot(); }

void Surface::PrepareSamplingCopies() {
  // With no texture keeper, BilinearQuads is called for the copy it stores, and its result is
  // dropped. A failed allocation there does no harm, as the next call tries again.
  if (!(caps.dwCaps & DDSCAPS_TEXTURE)) return;
  // Taken now, while a texture is being filled (as a rule before the drawing starts), instead
  // of in the middle of the first frame that draws with it; frames that are not drawn make the
  // software device's copy when the first drawn one needs it.
  if (SurfaceKeeper* textureKeeper = TextureKeeperSlot())
    textureKeeper->TextureFilled(*this);
  else if (CurrentHost().FramesSeen())
    BilinearQuads();
}

HRESULT Surface::IsLost() { return keeper && keeper->Lost(*this) ? DDERR_SURFACELOST : S_OK; }

// Shows the first attached back buffer and swaps nothing, so the same surface is still the back
// buffer afterwards. The target and flags are ignored.
HRESULT Surface::Flip(IDirectDrawSurface7*, DWORD) {
  if (!(caps.dwCaps & DDSCAPS_FLIP)) return DDERR_INVALIDPARAMS;
  DDSCAPS2 backCaps{DDSCAPS_BACKBUFFER, 0, 0, {0}};
  for (Surface* surface : attached) {
    if ((surface->caps.dwCaps & backCaps.dwCaps) != backCaps.dwCaps) continue;
    if (surface->locked) return DDERR_SURFACEBUSY;
    if (surface->keeper && surface->keeper->Lost(*surface)) return DDERR_SURFACELOST;
    if (surface->drawnElsewhere && surface->keeper->Present(*surface, 0, 0)) return S_OK;
    if (CurrentHost().WantsFramePixels()) surface->BringToMemory();
    CurrentHost().PresentFrame(surface->Pixels(), 0, 0);
    return S_OK;
  }
  return DDERR_NOTFOUND;
}

HRESULT Surface::SetClipper(IDirectDrawClipper* newClipper) {
  // The new reference is taken before the old one is released, so setting the same clipper again
  // cannot drop its count to zero in between.
  if (newClipper) newClipper->AddRef();
  if (clipper) clipper->Release();
  clipper = newClipper;
  return S_OK;
}

HRESULT Surface::GetDC(HDC* out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (context || locked || !IsColourFormat(format)) return DDERR_SURFACEBUSY;
  BringToMemory();
  // Makes Lock, Blt and a second GetDC answer busy until ReleaseDC clears it.
  locked = true;
  context = CreatePixelContext(Pixels());
  *out = context;
  return S_OK;
}

HRESULT Surface::ReleaseDC(HDC released) {
  if (!context || released != context) return DDERR_INVALIDPARAMS;
  DeleteDC(context);
  context = nullptr;
  locked = false;
  ++contentVersion;
  return S_OK;
}

// Describes memory as it stands and does not fetch newer pixels from a keeper; callers that need
// those call BringToMemory first. The masks come from the same description GetSurfaceDesc gives.
PixelTarget Surface::Pixels() {
  const DDPIXELFORMAT description = DescribePixelFormat(format);
  PixelTarget target;
  target.bits = pixels.get();
  target.width = width;
  target.height = height;
  target.pitch = pitch;
  target.bitsPerPixel = static_cast<int>(description.dwRGBBitCount);
  target.redMask = description.dwRBitMask;
  target.greenMask = description.dwGBitMask;
  target.blueMask = description.dwBBitMask;
  target.alphaMask = description.dwRGBAlphaBitMask;
  return target;
}

HRESULT Surface::AddAttachedSurface(IDirectDrawSurface7* surface) {
  auto* other = dynamic_cast<Surface*>(surface);
  if (!other) return DDERR_INVALIDPARAMS;
  if (other == this) return DDERR_CANNOTATTACHSURFACE;
  if (std::find(attached.begin(), attached.end(), other) != attached.end()) return DDERR_SURFACEALREADYATTACHED;
  // A depth buffer must match the size of what it is attached to.
  if ((other->caps.dwCaps & DDSCAPS_ZBUFFER) &&
      (other->width != width || other->height != height || AttachedDepthBuffer()))
    return DDERR_CANNOTATTACHSURFACE;
  attached.push_back(other);
  other->AddRef();
  return S_OK;
}

HRESULT Surface::DeleteAttachedSurface(DWORD, IDirectDrawSurface7* surface) {
  auto found = std::find(attached.begin(), attached.end(), surface);
  if (found == attached.end()) return DDERR_NOTFOUND;
  // Copied out before the erase, which invalidates the iterator. The release comes last because it
  // may delete the surface.
  Surface* detached = *found;
  attached.erase(found);
  detached->Release();
  return S_OK;
}

HRESULT Surface::GetAttachedSurface(DDSCAPS2* wanted, IDirectDrawSurface7** surface) {
  if (!wanted || !surface) return DDERR_INVALIDPARAMS;
  *surface = nullptr;
  for (Surface* candidate : attached) {
    const DDSCAPS2& has = candidate->caps;
    // Every wanted bit must be present and extra bits do not matter, so asking for no bits takes
    // the first attachment.
    if ((has.dwCaps & wanted->dwCaps) == wanted->dwCaps && (has.dwCaps2 & wanted->dwCaps2) == wanted->dwCaps2) {
      candidate->AddRef();
      *surface = candidate;
      return S_OK;
    }
  }
  return DDERR_NOTFOUND;
}

HRESULT Surface::GetDDInterface(void** directDraw) {
  if (!directDraw) return DDERR_INVALIDPARAMS;
  *directDraw = owner;
  if (!owner) return DDERR_NOTINITIALIZED;
  owner->AddRef();
  return S_OK;
}

Surface* Surface::AttachedDepthBuffer() const {
  for (Surface* candidate : attached)
    if (IsDepthFormat(candidate->format)) return candidate;
  return nullptr;
}

void Surface::SetKeeper(SurfaceKeeper* newKeeper) {
  if (newKeeper == keeper) return;
  if (keeper) {
    // The order matters: the old keeper must hand over its pixels before Forget lets it drop them.
    // The mark is then cleared, as the new keeper has drawn nothing yet.
    BringToMemory();
    keeper->Forget(*this);
  }
  keeper = newKeeper;
  drawnElsewhere = false;
}

void Surface::ReleaseKeeper(SurfaceKeeper* leaving) {
  // A keeper that was already replaced is ignored, so its late release cannot detach its
  // successor. Forget is not called, since the keeper itself is the one leaving.
  if (!leaving || leaving != keeper) return;
  BringToMemory();
  keeper = nullptr;
}

void Surface::BringToMemory() {
  if (!drawnElsewhere || !keeper) return;
  // Cleared before the keeper is called, so a nested call from the keeper returns at once.
  drawnElsewhere = false;
  ++contentVersion;
  keeper->BringToMemory(*this);
}

const std::uint32_t* Surface::WrappedArgbTexels() {
  if (!IsColourFormat(format)) return nullptr;
  // Has to come before the version test below, because fetching pixels raises contentVersion.
  BringToMemory();
  const std::size_t rowLength = static_cast<std::size_t>(width) + 1;
  if (!argbCopy) {
    argbCopy.reset(new (std::nothrow) std::uint32_t[rowLength * (height + 1)]);
    if (!argbCopy) return nullptr;
    // contentVersion starts at 1, so 0 marks the new copy as not yet filled.
    argbCopyVersion = 0;
  }
  if (argbCopyVersion != contentVersion) {
    // Runs one row past the end: for a height of 4, row 4 reads row 0 again. A 4 by 4 surface
    // gives 5 by 5 texels.
    for (int y = 0; y <= height; ++y) {
      std::uint32_t* row = argbCopy.get() + rowLength * y;
      UnpackRow(format, Row(y % height), row, width);
      row[width] = row[0];
    }
    argbCopyVersion = contentVersion;
  }
  return argbCopy.get();
}

const std::uint8_t* Surface::BilinearQuads() {
  // Refreshes the texels first, and may raise contentVersion while doing so, so the quads below
  // are compared with the current version and built from current texels.
  const std::uint32_t* texels = WrappedArgbTexels();
  if (!texels) return nullptr;
  if (!quadCopy) {
    quadCopy.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(width) * height * 16]);
    if (!quadCopy) return nullptr;
    quadCopyVersion = 0;
  }
  if (quadCopyVersion != contentVersion) {
    MakeBilinearQuads(texels, width, height, quadCopy.get());
    quadCopyVersion = contentVersion;
  }
  return quadCopy.get();
}
