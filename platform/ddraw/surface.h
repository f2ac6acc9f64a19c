#pragma once
// A surface in memory: colour pixels or depth values, with its attachments.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/pixel_format.h"
#include "platform/win32/pixel_target.h"

// Bytes after a surface's last row that stay readable: drawing reads pixels in whole blocks,
// which may reach past the end of a row.
constexpr int kSurfaceTailBytes = 64;

class Surface;

// Whoever keeps a surface's pixels somewhere else as well (a device that draws on the GPU, or at
// a higher resolution than the surface): the surface asks it for its newest pixels before they
// are read or written in memory, lets it show them itself, and tells it when the surface goes.
class SurfaceKeeper {
 public:
  // Writes the keeper's newest pixels into the surface's memory; the surface's content version
  // has already moved on, so the keeper may take it as the one it holds.
  virtual void BringToMemory(Surface& surface) = 0;
  // Shows the newest pixels as the finished frame without bringing them to memory; false when
  // they must go through memory.
  virtual bool Present(Surface& surface, int screenX, int screenY) {
    (void)surface;
    (void)screenX;
    (void)screenY;
    return false;
  }
  // Whether the kept pixels were lost (a GPU taken away) since this was last asked: the surface
  // then reports itself lost once, so that the program restores what it drew with.
  virtual bool Lost(Surface& surface) {
    (void)surface;
    return false;
  }
  // A texture's pixels were filled in memory (Unlock, Blt): the keeper of textures may take
  // them now rather than when they are first drawn with.
  virtual void TextureFilled(Surface& texture) { (void)texture; }
  // The surface is going: let go of whatever is kept for it.
  virtual void Forget(Surface& surface) = 0;

 protected:
  ~SurfaceKeeper() = default;
};

class Surface final : public IDirectDrawSurface7 {
 public:
  // The surface holds a reference to owner for its whole life.
  static HRESULT Create(IDirectDraw7* owner, const DDSCAPS2& caps, int width, int height, PixelFormat format,
                        DWORD textureStage, Surface** surface);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetSurfaceDesc(DDSURFACEDESC2* description) override;
  HRESULT Lock(RECT* rect, DDSURFACEDESC2* description, DWORD flags, void* event) override;
  HRESULT Unlock(RECT* rect) override;
  HRESULT Blt(RECT* destRect, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) override;
  HRESULT AddAttachedSurface(IDirectDrawSurface7* surface) override;
  HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface7* surface) override;
  HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** surface) override;
  HRESULT GetDDInterface(void** directDraw) override;
  HRESULT IsLost() override;
  HRESULT Restore() override { return S_OK; }
  HRESULT Flip(IDirectDrawSurface7* target, DWORD flags) override;
  HRESULT SetClipper(IDirectDrawClipper* clipper) override;
  HRESULT GetDC(HDC* context) override;
  HRESULT ReleaseDC(HDC context) override;

  // The pixels as GDI and the host see them.
  PixelTarget Pixels();

  // A surface made together with a flipping chain's front surface lives and dies with it,
  // whatever references are still counted on it.
  void BelongToChain() { partOfChain = true; }

  // Direct access for the software device, which draws without locking.
  PixelFormat Format() const { return format; }
  int Width() const { return width; }
  int Height() const { return height; }
  int Pitch() const { return pitch; }
  std::uint8_t* Row(int y) { return pixels.get() + static_cast<std::ptrdiff_t>(y) * pitch; }
  const std::uint8_t* Row(int y) const { return pixels.get() + static_cast<std::ptrdiff_t>(y) * pitch; }
  const DDSCAPS2& Caps() const { return caps; }
  // The first attached depth buffer, or null; no reference added.
  Surface* AttachedDepthBuffer() const;

  // Who takes textures as they are filled (a device that keeps them on the GPU); null when
  // none does, and textures are prepared for the software device's sampling instead.
  static void SetTextureKeeper(SurfaceKeeper* keeper);
  static SurfaceKeeper* TextureKeeper();

  // A surface has at most one keeper; a new one takes over from the one before, whose newest
  // pixels are brought to memory first. Released by the keeper it names, which gets its newest
  // pixels brought to memory as it goes.
  void SetKeeper(SurfaceKeeper* newKeeper);
  void ReleaseKeeper(SurfaceKeeper* leaving);
  SurfaceKeeper* Keeper() const { return keeper; }
  // The keeper has drawn: its pixels are newer than the memory's until they are brought there.
  void DrawnElsewhere() { drawnElsewhere = keeper != nullptr; }
  bool IsDrawnElsewhere() const { return drawnElsewhere; }
  // Brings the keeper's newest pixels to memory when they are newer.
  void BringToMemory();

  // Changes whenever the pixels may have changed (Unlock, Blt, drawing), so that copies made
  // from them know when to refresh.
  std::uint32_t ContentVersion() const { return contentVersion; }
  void ContentChanged() { ++contentVersion; }
  // The pixels as opaque-where-formats-have-no-alpha ARGB8888, for sampling as a texture:
  // (width + 1) × (height + 1) texels whose last column and row repeat the first, so that a
  // texel and its right and lower neighbours are always adjacent under wrap addressing. A copy,
  // refreshed after each change; null for depth surfaces or when no copy can be made.
  const std::uint32_t* WrappedArgbTexels();
  // The same texels as bilinear quads (MakeBilinearQuads), a copy refreshed in the same way;
  // null when it cannot be made.
  const std::uint8_t* BilinearQuads();

 private:
  Surface(IDirectDraw7* owner, const DDSCAPS2& caps, int width, int height, int pitch, PixelFormat format,
          DWORD textureStage, std::unique_ptr<std::uint8_t[]> pixels);
  ~Surface() override;
  void PrepareSamplingCopies();

  ULONG references = 1;
  IDirectDraw7* owner;
  DDSCAPS2 caps;
  int width, height, pitch;
  PixelFormat format;
  DWORD textureStage;
  std::unique_ptr<std::uint8_t[]> pixels;
  bool locked = false;
  bool partOfChain = false;
  std::uint32_t contentVersion = 1;
  std::vector<Surface*> attached;  // each holds a reference
  IDirectDrawClipper* clipper = nullptr;  // holds a reference
  HDC context = nullptr;
  SurfaceKeeper* keeper = nullptr;
  bool drawnElsewhere = false;
  std::unique_ptr<std::uint32_t[]> argbCopy;
  std::uint32_t argbCopyVersion = 0;
  std::unique_ptr<std::uint8_t[]> quadCopy;
  std::uint32_t quadCopyVersion = 0;
};
