/*
 * Defines the structures, flag words and status codes that pass between a program and the
 * DirectDraw interfaces. A surface description carries its own size and a word of DDSD bits that
 * say which members count; the pixel format and capabilities nested in it have flag words of their
 * own. Flags belong to one particular member, and the same bit value means different things in
 * different words. Sizes and member order are part of the interface, so the assertions here must
 * keep holding.
 */
#pragma once
// Types and constants of the 2D display interface shared with the 3D interface.

#include "platform/win32/win32_types.h"

// dwFlags decides how the unions are read: as colour masks with DDPF_RGB, as depth and stencil
// data with DDPF_ZBUFFER. A 16-bit 5-6-5 format has a bit count of 16 and the masks 0xF800, 0x07E0
// and 0x001F.
struct DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  union {
    DWORD dwRGBBitCount;
    DWORD dwZBufferBitDepth;
    DWORD dwLuminanceBitCount;
  };
  // For depth formats this slot holds a number of bits, not a mask.
  union {
    DWORD dwRBitMask;
    DWORD dwStencilBitDepth;
  };
  union {
    DWORD dwGBitMask;
    DWORD dwZBitMask;
  };
  union {
    DWORD dwBBitMask;
    DWORD dwStencilBitMask;
  };
  union {
    DWORD dwRGBAlphaBitMask;
    DWORD dwRGBZBitMask;
  };
};

// Combined with DDPF_RGB when the alpha mask is valid, giving 0x41.
constexpr DWORD DDPF_ALPHAPIXELS = 0x00000001;
constexpr DWORD DDPF_FOURCC = 0x00000004;
constexpr DWORD DDPF_PALETTEINDEXED8 = 0x00000020;
constexpr DWORD DDPF_RGB = 0x00000040;
constexpr DWORD DDPF_ZBUFFER = 0x00000400;
constexpr DWORD DDPF_LUMINANCE = 0x00020000;
constexpr DWORD DDPF_BUMPLUMINANCE = 0x00040000;
constexpr DWORD DDPF_BUMPDUDV = 0x00080000;

class IDirectDrawSurface7;

// DDSCAPS_ bits go into dwCaps and DDSCAPS2_ bits into dwCaps2. Mixing them up goes unnoticed by
// the compiler: 0x10 is DDSCAPS_FLIP in the first and DDSCAPS2_TEXTUREMANAGE in the second.
struct DDSCAPS2 {
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCaps3;
  DWORD dwCaps4;
};

struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
};

// Packed to 4 so that the description keeps its 124-byte size with a 64-bit surface pointer
// (120 bytes where pointers have 32 bits, as in WebAssembly).
#pragma pack(push, 4)
struct DDSURFACEDESC2 {
  // Must be set before the call: CreateSurface and GetDisplayMode reject a description with
  // another size.
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  // Bytes from one row to the next, which may be more than the pixels of a row take up.
  LONG lPitch;
  DWORD dwBackBufferCount;
  DWORD dwRefreshRate;
  DWORD dwAlphaBitDepth;
  // At offset 32. Without the packing, a 64-bit pointer would give the structure 8-byte alignment
  // and round its 124 bytes up to 128.
  void* lpSurface;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS2 ddsCaps;
  DWORD dwTextureStage;
};
#pragma pack(pop)
static_assert(sizeof(DDPIXELFORMAT) == 32 && sizeof(DDSURFACEDESC2) == 116 + sizeof(void*));

// Which members of a surface description are valid.
constexpr DWORD DDSD_CAPS = 0x00000001;
constexpr DWORD DDSD_HEIGHT = 0x00000002;
constexpr DWORD DDSD_WIDTH = 0x00000004;
constexpr DWORD DDSD_PITCH = 0x00000008;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;
constexpr DWORD DDSD_LPSURFACE = 0x00000800;
constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;
constexpr DWORD DDSD_REFRESHRATE = 0x00040000;
constexpr DWORD DDSD_TEXTURESTAGE = 0x00100000;

// Surface capabilities.
constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
constexpr DWORD DDSCAPS_FLIP = 0x00000010;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
constexpr DWORD DDSCAPS_TEXTURE = 0x00001000;
constexpr DWORD DDSCAPS_3DDEVICE = 0x00002000;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;
constexpr DWORD DDSCAPS_ZBUFFER = 0x00020000;
constexpr DWORD DDSCAPS2_TEXTUREMANAGE = 0x00000010;
constexpr DWORD DDSCAPS2_STEREOSURFACELEFT = 0x00080000;

// Device bit depths (D3DDEVICEDESC7::dwDeviceRenderBitDepth and dwDeviceZBufferBitDepth).
constexpr DWORD DDBD_8 = 0x00000800;
// The values fall as the depth rises, so they are bits to test and not sizes to compare.
constexpr DWORD DDBD_16 = 0x00000400;
constexpr DWORD DDBD_24 = 0x00000200;
constexpr DWORD DDBD_32 = 0x00000100;

// Lock and blit flags.
constexpr DWORD DDLOCK_WAIT = 0x00000001;
constexpr DWORD DDLOCK_READONLY = 0x00000010;
constexpr DWORD DDLOCK_WRITEONLY = 0x00000020;
constexpr DWORD DDBLT_COLORFILL = 0x00000400;
constexpr DWORD DDBLT_WAIT = 0x01000000;

struct DDBLTFX {
  DWORD dwSize;
  DWORD dwFillColor;
};

// These are not ordinary status codes: cancel equals S_OK. A mode callback that returns S_OK
// therefore ends the enumeration after the first mode.
constexpr HRESULT DDENUMRET_CANCEL = 0;
constexpr HRESULT DDENUMRET_OK = 1;

// Driver capabilities: 380 bytes, of which the program reads the second set of caps bits.
struct DDCAPS {
  DWORD dwSize;
  DWORD dwCaps;
  DWORD dwCaps2;
  // Pads the structure: 3 + 92 = 95 words of 4 bytes make 380.
  DWORD dwOther[92];
};
static_assert(sizeof(DDCAPS) == 380);
constexpr DWORD DDCAPS2_CANRENDERWINDOWED = 0x00080000;

// Driver enumeration.
struct MonitorObject;
using HMONITOR = MonitorObject*;
using LPDDENUMCALLBACKEXA = BOOL (*)(GUID* driverGuid, char* description, char* name, void* context,
                                     HMONITOR monitor);
constexpr DWORD DDENUM_ATTACHEDSECONDARYDEVICES = 0x00000001;
constexpr DWORD DDENUM_DETACHEDSECONDARYDEVICES = 0x00000002;
constexpr DWORD DDENUM_NONDISPLAYDEVICES = 0x00000004;

struct DDSURFACEDESC2;
using LPDDENUMMODESCALLBACK2 = HRESULT (*)(DDSURFACEDESC2* mode, void* context);

// Cooperative levels.
constexpr DWORD DDSCL_FULLSCREEN = 0x00000001;
constexpr DWORD DDSCL_ALLOWREBOOT = 0x00000002;
constexpr DWORD DDSCL_NORMAL = 0x00000008;
// Goes together with DDSCL_FULLSCREEN; SetCooperativeLevel refuses either one without the other.
constexpr DWORD DDSCL_EXCLUSIVE = 0x00000010;
constexpr DWORD DDSCL_FPUSETUP = 0x00000800;

// Flipping.
constexpr DWORD DDFLIP_WAIT = 0x00000001;
// Contains the bit of DDFLIP_WAIT, so a test for stereo must compare both bits and not just look
// for a nonzero result.
constexpr DWORD DDFLIP_STEREO = 0x00000011;

// Status codes. The values the program compares against are those it was written for.
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
// The codes from here on have the top bit set, which marks a failure in an HRESULT.
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = MakeStatus(0x887600E1u);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = MakeStatus(0x8876017Cu);
constexpr HRESULT DDERR_SURFACELOST = MakeStatus(0x887601C2u);
constexpr HRESULT DDERR_EXCLUSIVEMODEALREADYSET = MakeStatus(0x88760245u);
constexpr HRESULT DDERR_WRONGMODE = MakeStatus(0x8876024Bu);
constexpr HRESULT DDERR_INVALIDCAPS = MakeStatus(0x88760300u);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = MakeStatus(0x88760301u);
constexpr HRESULT DDERR_INVALIDRECT = MakeStatus(0x88760302u);
constexpr HRESULT DDERR_NOTFOUND = MakeStatus(0x88760303u);
constexpr HRESULT DDERR_INVALIDMODE = MakeStatus(0x8876030Au);
constexpr HRESULT DDERR_NOTLOCKED = MakeStatus(0x88760304u);
constexpr HRESULT DDERR_SURFACEBUSY = MakeStatus(0x88760305u);
constexpr HRESULT DDERR_WASSTILLDRAWING = MakeStatus(0x88760306u);
constexpr HRESULT DDERR_SURFACEALREADYATTACHED = MakeStatus(0x88760307u);
constexpr HRESULT DDERR_CANNOTATTACHSURFACE = MakeStatus(0x88760308u);
constexpr HRESULT DDERR_NOTINITIALIZED = MakeStatus(0x88760309u);
