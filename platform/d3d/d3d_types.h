/*
 * Plain data layouts and numbered constants with which a program describes its scene and states to
 * a 3D device. Each enumeration has DWORD as its underlying type, so its values pass into DWORD
 * state slots without a cast, while the way back needs a cast and a range check first. Render
 * state and texture stage state numbers double as array indices in DeviceState, which is why each
 * of those two sets comes with a COUNT bound.
 */
#pragma once
// Types and constants of the fixed-function 3D interface: vectors, matrices, materials,
// lights, viewports, device descriptions and the state enumerations the program sets.

#include "platform/win32/win32_types.h"

using D3DCOLOR = DWORD;
using D3DVALUE = float;

struct D3DVECTOR {
  float x, y, z;

  // Leaves the components unset in a plain declaration; an empty brace initialiser sets them to
  // zero. It has to be declared because the constructor below would otherwise suppress it.
  D3DVECTOR() = default;
  constexpr D3DVECTOR(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}
};

// Row-major; points are row vectors multiplied on the left, so the translation is in _41.._43.
struct D3DMATRIX {
  float _11, _12, _13, _14;
  float _21, _22, _23, _24;
  float _31, _32, _33, _34;
  float _41, _42, _43, _44;

  // Indices count from 0 while the member names count from 1: At(3, 0) is element 3 * 4 + 0 = 12,
  // which is _41. Neither index is checked, and the sixteen floats must stay in this order.
  float& At(int row, int column) { return (&_11)[row * 4 + column]; }
  float At(int row, int column) const { return (&_11)[row * 4 + column]; }
};

struct D3DCOLORVALUE {
  float r, g, b, a;
};

struct D3DRECT {
  LONG x1, y1, x2, y2;
};

struct D3DMATERIAL7 {
  D3DCOLORVALUE dcvDiffuse;
  D3DCOLORVALUE dcvAmbient;
  D3DCOLORVALUE dcvSpecular;
  D3DCOLORVALUE dcvEmissive;
  // Exponent of the specular highlight; a larger value gives a smaller, sharper one.
  float dvPower;
};

enum D3DLIGHTTYPE : DWORD {
  D3DLIGHT_POINT = 1,
  D3DLIGHT_SPOT = 2,
  D3DLIGHT_DIRECTIONAL = 3,
};

// The type decides which fields count: a directional light has no position or range, and the
// falloff and cone angles matter to a spotlight alone.
struct D3DLIGHT7 {
  D3DLIGHTTYPE dltType;
  D3DCOLORVALUE dcvDiffuse;
  D3DCOLORVALUE dcvSpecular;
  D3DCOLORVALUE dcvAmbient;
  D3DVECTOR dvPosition;
  D3DVECTOR dvDirection;
  float dvRange;
  float dvFalloff;
  // Light at distance d is divided by a0 + a1 * d + a2 * d * d, so 1, 0, 0 means no fading within
  // the range.
  float dvAttenuation0;
  float dvAttenuation1;
  float dvAttenuation2;
  // Full angles in radians: theta is the bright inner cone, phi the outer cone beyond which no
  // light falls.
  float dvTheta;
  float dvPhi;
};

struct D3DVIEWPORT7 {
  DWORD dwX;
  DWORD dwY;
  DWORD dwWidth;
  DWORD dwHeight;
  // The part of the depth range that projected z is mapped to, usually 0 to 1.
  float dvMinZ;
  float dvMaxZ;
};

// Capabilities of one primitive class (lines or triangles).
struct D3DPRIMCAPS {
  DWORD dwSize;
  DWORD dwMiscCaps;
  DWORD dwRasterCaps;
  DWORD dwZCmpCaps;
  DWORD dwSrcBlendCaps;
  DWORD dwDestBlendCaps;
  DWORD dwAlphaCmpCaps;
  DWORD dwShadeCaps;
  DWORD dwTextureCaps;
  DWORD dwTextureFilterCaps;
  DWORD dwTextureBlendCaps;
  DWORD dwTextureAddressCaps;
  DWORD dwStippleWidth;
  DWORD dwStippleHeight;
};

struct D3DDEVICEDESC7 {
  DWORD dwDevCaps;
  D3DPRIMCAPS dpcLineCaps;
  D3DPRIMCAPS dpcTriCaps;
  DWORD dwDeviceRenderBitDepth;
  DWORD dwDeviceZBufferBitDepth;
  DWORD dwMinTextureWidth, dwMinTextureHeight;
  DWORD dwMaxTextureWidth, dwMaxTextureHeight;
  DWORD dwMaxTextureRepeat;
  DWORD dwMaxTextureAspectRatio;
  DWORD dwMaxAnisotropy;
  float dvGuardBandLeft, dvGuardBandTop, dvGuardBandRight, dvGuardBandBottom;
  float dvExtentsAdjust;
  DWORD dwStencilCaps;
  DWORD dwFVFCaps;
  DWORD dwTextureOpCaps;
  WORD wMaxTextureBlendStages;
  WORD wMaxSimultaneousTextures;
  DWORD dwMaxActiveLights;
  float dvMaxVertexW;
  // CreateDevice compares the requested identifier with this field, so a driver entry is found
  // only by the exact GUID stored here.
  GUID deviceGUID;
};

// Single bits, to be tested with &. The prefix tells the field: D3DDEVCAPS for dwDevCaps,
// D3DPRASTERCAPS for dwRasterCaps, D3DPTEXTURECAPS for dwTextureCaps.
constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000;
constexpr DWORD D3DDEVCAPS_HWRASTERIZATION = 0x00080000;
constexpr DWORD D3DPRASTERCAPS_ZBUFFERLESSHSR = 0x00008000;
constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x00000002;
constexpr DWORD D3DPTEXTURECAPS_ALPHAPALETTE = 0x00000080;
constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x00000020;

// Cancel is 0, the same number as S_OK, so a callback that returns S_OK ends the enumeration.
constexpr HRESULT D3DENUMRET_CANCEL = 0;
constexpr HRESULT D3DENUMRET_OK = 1;

// Vertex format bits.
constexpr DWORD D3DFVF_XYZ = 0x002;
// A position already in screen space with the reciprocal of w; it takes the place of D3DFVF_XYZ
// and is not combined with it.
constexpr DWORD D3DFVF_XYZRHW = 0x004;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
constexpr DWORD D3DFVF_TEX1 = 0x100;

// The same six vertices make two triangles as a list but four as a strip or a fan.
enum D3DPRIMITIVETYPE : DWORD {
  D3DPT_POINTLIST = 1,
  D3DPT_LINELIST = 2,
  D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLESTRIP = 5,
  D3DPT_TRIANGLEFAN = 6,
};

enum D3DTRANSFORMSTATETYPE : DWORD {
  D3DTRANSFORMSTATE_WORLD = 1,
  D3DTRANSFORMSTATE_VIEW = 2,
  D3DTRANSFORMSTATE_PROJECTION = 3,
};

// The numbers have gaps, and each one is used directly as an index into DeviceState::renderStates.
enum D3DRENDERSTATETYPE : DWORD {
  D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4,
  D3DRENDERSTATE_ZENABLE = 7,
  D3DRENDERSTATE_ZWRITEENABLE = 14,
  D3DRENDERSTATE_SRCBLEND = 19,
  D3DRENDERSTATE_DESTBLEND = 20,
  D3DRENDERSTATE_CULLMODE = 22,
  D3DRENDERSTATE_ZFUNC = 23,
  D3DRENDERSTATE_DITHERENABLE = 26,
  D3DRENDERSTATE_ALPHABLENDENABLE = 27,
  D3DRENDERSTATE_FOGENABLE = 28,
  D3DRENDERSTATE_SPECULARENABLE = 29,
  D3DRENDERSTATE_STENCILENABLE = 52,
  D3DRENDERSTATE_LIGHTING = 137,
  D3DRENDERSTATE_AMBIENT = 139,
  D3DRENDERSTATE_NORMALIZENORMALS = 143,
};
// Render states are numbered below this bound.
constexpr DWORD D3DRENDERSTATE_COUNT = 256;

enum D3DTEXTURESTAGESTATETYPE : DWORD {
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
  D3DTSS_ADDRESS = 12,
  D3DTSS_MAGFILTER = 16,
  D3DTSS_MINFILTER = 17,
  D3DTSS_MIPFILTER = 18,
  D3DTSS_MAXANISOTROPY = 21,
};
// Length of each stage's row in DeviceState::stageStates; it must stay above the highest state
// number, here 21.
constexpr DWORD D3DTSS_COUNT = 32;

constexpr DWORD D3DZB_FALSE = 0;
constexpr DWORD D3DZB_TRUE = 1;

// ReadPipelineChoices accepts values from D3DBLEND_ZERO to D3DBLEND_INVDESTCOLOR as one range, so
// the numbers must stay contiguous. Zero is not a valid factor.
enum D3DBLEND : DWORD {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9,
  D3DBLEND_INVDESTCOLOR = 10,
};

enum D3DCULL : DWORD {
  D3DCULL_NONE = 1,
  D3DCULL_CW = 2,
  D3DCULL_CCW = 3,
};

enum D3DCMPFUNC : DWORD {
  D3DCMP_NEVER = 1,
  D3DCMP_LESS = 2,
  D3DCMP_EQUAL = 3,
  D3DCMP_LESSEQUAL = 4,
  D3DCMP_GREATER = 5,
  D3DCMP_NOTEQUAL = 6,
  D3DCMP_GREATEREQUAL = 7,
  D3DCMP_ALWAYS = 8,
};

enum D3DTEXTUREOP : DWORD {
  D3DTOP_DISABLE = 1,
  D3DTOP_SELECTARG1 = 2,
  D3DTOP_SELECTARG2 = 3,
  D3DTOP_MODULATE = 4,
};

// Texture stage arguments.
constexpr DWORD D3DTA_DIFFUSE = 0;
// The result of the previous stage; at stage 0 there is none and it means the diffuse colour.
constexpr DWORD D3DTA_CURRENT = 1;
constexpr DWORD D3DTA_TEXTURE = 2;

enum D3DTEXTUREMAGFILTER : DWORD {
  D3DTFG_POINT = 1,
  D3DTFG_LINEAR = 2,
};

enum D3DTEXTUREMINFILTER : DWORD {
  D3DTFN_POINT = 1,
  D3DTFN_LINEAR = 2,
};

// Flags that combine: 1 | 2 = 3 clears colour and depth together.
constexpr DWORD D3DCLEAR_TARGET = 1;
constexpr DWORD D3DCLEAR_ZBUFFER = 2;
