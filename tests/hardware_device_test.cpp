// The hardware device against the software device: small fixtures (a backdrop with colour and
// depth that vary, then the states under test) drawn by both onto targets of their own, made as
// the program makes them, and read back through Lock. The GPU is Mesa's llvmpipe through EGL
// without a display; where no such context can be made the tests are skipped.
//
// What may differ, and why:
// - Each channel by a little: the GL interpolates and filters in floating point where the software
//   device steps in fixed point, and rounds the 8-bit result its own way; a 16-bit target adds one
//   5- or 6-bit step where a value sits on a rounding edge.
// - More than that only on edges: the two rasterisers decide tie cases (a pixel centre on a
//   triangle's edge, a sample on the boundary between two texels, a depth equal within rounding)
//   each their own way. A pixel beyond the tolerance is excused where the software picture itself
//   changes sharply beside it (an edge of a triangle or of a texel), and only a few such pixels are.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gles/egl_context.h"
#include "platform/gles/hardware_device.h"
#include "render/math3d.h"
#include "support/software_target.h"

namespace {

constexpr int kWidth = 40, kHeight = 30;

GpuContext* TestGpu(std::string* why) {
  static std::string reason;
  static const std::unique_ptr<GpuContext> gpu = CreateSurfacelessContext(&reason);
  *why = reason;
  return gpu.get();
}

// A target of the software fixture's making whose device is the hardware one instead.
std::unique_ptr<SoftwareTarget> HardwareTarget(GpuContext* gpu, PixelFormat colour, PixelFormat depth) {
  auto fixture = std::make_unique<SoftwareTarget>(kWidth, kHeight, colour, depth);
  fixture->device->Release();
  fixture->device = nullptr;
  EXPECT_EQ(HardwareDevice::Create(fixture->direct3D, fixture->target, gpu, &fixture->device), S_OK);
  return fixture;
}

std::vector<std::uint32_t> Picture(SoftwareTarget& fixture) {
  DDSURFACEDESC2 description{};
  description.dwSize = sizeof description;
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(kWidth) * kHeight);
  if (fixture.target->Lock(nullptr, &description, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != S_OK) return argb;
  const PixelFormat format = ClassifyPixelFormat(description.ddpfPixelFormat);
  for (int y = 0; y < kHeight; ++y)
    UnpackRow(format, static_cast<std::uint8_t*>(description.lpSurface) + y * description.lPitch, &argb[y * kWidth],
              kWidth);
  fixture.target->Unlock(nullptr);
  if (format != PixelFormat::Argb8888)
    for (std::uint32_t& pixel : argb) pixel |= 0xFF000000u;
  return argb;
}

// The textures a case may draw with, the same on both devices.
struct Textures {
  IDirectDrawSurface7* varied;    // 8 × 8, every texel its own colour and alpha
  IDirectDrawSurface7* smooth;    // 16 × 16 of a 5-6-5 format, gentle gradients for the filters
  IDirectDrawSurface7* oneBit;    // 8 × 8 with one bit of alpha
  IDirectDrawSurface7* fourBits;  // 4 × 4 with four bits a channel
};

Textures MakeTextures(SoftwareTarget& fixture) {
  std::vector<std::uint32_t> varied, smooth, oneBit, fourBits;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      varied.push_back(static_cast<std::uint32_t>(40 + x * 25) << 24 | static_cast<std::uint32_t>(x * 36) << 16 |
                       static_cast<std::uint32_t>(y * 36) << 8 | static_cast<std::uint32_t>((x ^ y) * 30));
      oneBit.push_back(((x + y) % 3 ? 0xFF000000u : 0u) | static_cast<std::uint32_t>(255 - y * 30) << 16 | 0x60u << 8 |
                       static_cast<std::uint32_t>(x * 30));
    }
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      smooth.push_back(0xFF000000u | static_cast<std::uint32_t>(x * 16) << 16 | static_cast<std::uint32_t>(255 - y * 12) << 8 |
                       static_cast<std::uint32_t>((x + y) * 7));
  for (int i = 0; i < 16; ++i)
    fourBits.push_back(static_cast<std::uint32_t>(i * 17) << 24 | 0xF0u << 16 | static_cast<std::uint32_t>(i * 16) << 8 | 0x33u);
  return {fixture.MakeTexture(8, 8, PixelFormat::Argb8888, varied), fixture.MakeTexture(16, 16, PixelFormat::Rgb565, smooth),
          fixture.MakeTexture(8, 8, PixelFormat::Argb1555, oneBit),
          fixture.MakeTexture(4, 4, PixelFormat::Argb4444, fourBits)};
}

using Device = IDirect3DDevice7;

void DrawScreen(Device* device, D3DPRIMITIVETYPE type, const std::vector<ScreenVertex>& vertices) {
  EXPECT_EQ(device->DrawPrimitive(type, SCREEN_VERTEX_FORMAT, vertices.data(), static_cast<DWORD>(vertices.size()), 0),
            S_OK);
}

// Screen triangles as a list with nothing culled.
void TexturedTriangles(Device* device, IDirectDrawSurface7* texture, const std::vector<ScreenVertex>& vertices) {
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  device->SetTexture(0, texture);
  DrawScreen(device, D3DPT_TRIANGLELIST, vertices);
}

// Clears, then covers the target with a quad of four colours whose depth rises from left to right,
// so that what follows blends with varied colours and is partly in front of it and partly behind.
void Backdrop(Device* device, bool hasDepth) {
  device->Clear(0, nullptr, D3DCLEAR_TARGET | (hasDepth ? D3DCLEAR_ZBUFFER : 0), 0xFF203040, 1.0f, 0);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  device->SetTexture(0, nullptr);
  const float w = kWidth, h = kHeight;
  DrawScreen(device, D3DPT_TRIANGLESTRIP,
             {At(0, 0, 0x80FF4020, 0.2f), At(w, 0, 0x4020C0FF, 0.8f), At(0, h, 0xC040FF40, 0.2f),
              At(w, h, 0xFF808080, 0.8f)});
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
}

// Three screen triangles: one receding to the right with its texture repeating, one crossing it
// with the other winding, one flat as a sprite is. Depths reach both sides of the backdrop's.
std::vector<ScreenVertex> ScreenTriangles() {
  return {At(1.5f, 1.5f, 0xC8FF2880, 0.1f, -0.3f, 0.2f, 1.0f),  At(38.5f, 5.0f, 0x5A1EFF3C, 0.9f, 2.5f, 0.1f, 0.25f),
          At(4.0f, 28.7f, 0xFF78C8FF, 0.5f, 0.4f, 1.8f, 0.7f),  At(40.0f, 30.0f, 0x80FFFFFF, 0.3f, 1.0f, 1.0f, 0.5f),
          At(13.3f, 1.2f, 0x80FFFFFF, 0.6f, 0.0f, 0.0f, 0.9f),  At(0.0f, 21.0f, 0x80FFFFFF, 0.4f, 3.0f, -1.0f, 0.6f),
          At(21.0f, 14.0f, 0x96FFC878, 0.05f, -0.2f, 0.95f), At(36.5f, 14.0f, 0x96FFC878, 0.05f, 1.3f, 0.95f),
          At(23.0f, 27.0f, 0x96FFC878, 0.05f, 0.1f, -0.6f)};
}

// The same triangles with every corner at rhw 1, for the states whose colours the two devices
// interpolate differently where rhw varies (see kStagedColours).
std::vector<ScreenVertex> LevelTriangles() {
  std::vector<ScreenVertex> triangles = ScreenTriangles();
  for (ScreenVertex& corner : triangles) corner.rhw = 1.0f;
  return triangles;
}

std::vector<ScreenVertex> WithSpecular(std::vector<ScreenVertex> vertices) {
  const D3DCOLOR highlights[] = {0x00402000, 0x00008040, 0x00FF00FF};
  for (std::size_t i = 0; i < vertices.size(); ++i) vertices[i].specular = highlights[i % 3];
  return vertices;
}

// A dome of mesh vertices, 9 × 9 over [-1, 1] with its normals, texture coordinates running
// 0 .. 2 so that the texture repeats; and its triangles as indices, as a list.
constexpr int kGrid = 9;

const std::vector<MeshVertex>& Dome() {
  static const std::vector<MeshVertex> vertices = [] {
    std::vector<MeshVertex> dome;
    for (int j = 0; j < kGrid; ++j)
      for (int i = 0; i < kGrid; ++i) {
        const float x = -1.0f + 2.0f * i / (kGrid - 1), y = -1.0f + 2.0f * j / (kGrid - 1);
        const float z = -0.6f * (1.0f - 0.5f * (x * x + y * y));
        // The surface's normal, towards the camera (negative z), left unnormalised.
        const float nx = -0.6f * x, ny = -0.6f * y, nz = -1.0f;
        dome.push_back(MeshVertex{x, y, z, nx * 1.7f, ny * 1.7f, nz * 1.7f, 2.0f * i / (kGrid - 1), 2.0f * j / (kGrid - 1)});
      }
    return dome;
  }();
  return vertices;
}

const std::vector<WORD>& DomeIndices() {
  static const std::vector<WORD> indices = [] {
    std::vector<WORD> list;
    for (int j = 0; j + 1 < kGrid; ++j)
      for (int i = 0; i + 1 < kGrid; ++i) {
        const auto at = [](int a, int b) { return static_cast<WORD>(b * kGrid + a); };
        // Clockwise on the screen seen from the camera, as the program's meshes are.
        list.insert(list.end(), {at(i, j), at(i, j + 1), at(i + 1, j), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
      }
    return list;
  }();
  return indices;
}

// The dome's rows as one strip of each row pair joined by repeated vertices.
const std::vector<WORD>& DomeStripIndices() {
  static const std::vector<WORD> strip = [] {
    std::vector<WORD> indices;
    for (int j = 0; j + 1 < kGrid; ++j) {
      if (j > 0) indices.insert(indices.end(), {indices.back(), static_cast<WORD>((j + 1) * kGrid)});
      for (int i = 0; i < kGrid; ++i)
        indices.insert(indices.end(), {static_cast<WORD>((j + 1) * kGrid + i), static_cast<WORD>(j * kGrid + i)});
    }
    return indices;
  }();
  return strip;
}

std::vector<MeshVertex> Unindexed(const std::vector<WORD>& indices) {
  std::vector<MeshVertex> vertices;
  for (WORD index : indices) vertices.push_back(Dome()[index]);
  return vertices;
}

// The camera two and a half units in front of the dome, a little to its side.
void Camera(Device* device, float distance = 2.6f) {
  Matrix4 view, projection;
  BuildLookAt(view, Vec3{0.4f, 0.3f, -distance}, Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f});
  BuildProjection(projection, 1.0f, static_cast<float>(kHeight) / kWidth, 0.5f, 10.0f);
  device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
  device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
}

void DrawDome(Device* device, D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST, bool indexed = true) {
  const std::vector<MeshVertex>& dome = Dome();
  const std::vector<WORD>& indices = type == D3DPT_TRIANGLESTRIP ? DomeStripIndices() : DomeIndices();
  if (indexed) {
    EXPECT_EQ(device->DrawIndexedPrimitive(type, MESH_VERTEX_FORMAT, dome.data(), static_cast<DWORD>(dome.size()),
                                           const_cast<WORD*>(indices.data()), static_cast<DWORD>(indices.size()), 0),
              S_OK);
    return;
  }
  const std::vector<MeshVertex> vertices = Unindexed(indices);
  EXPECT_EQ(device->DrawPrimitive(type, MESH_VERTEX_FORMAT, vertices.data(), static_cast<DWORD>(vertices.size()), 0),
            S_OK);
}

void Material(Device* device, D3DCOLORVALUE diffuse, D3DCOLORVALUE ambient, D3DCOLORVALUE specular = {},
              float power = 0.0f) {
  D3DMATERIAL7 material{};
  material.dcvDiffuse = diffuse;
  material.dcvAmbient = ambient;
  material.dcvSpecular = specular;
  material.dvPower = power;
  device->SetMaterial(&material);
}

D3DLIGHT7 Light(D3DLIGHTTYPE type, D3DVECTOR where, D3DCOLORVALUE diffuse, float range = 100.0f,
                D3DVECTOR attenuation = {1.0f, 0.0f, 0.0f}) {
  D3DLIGHT7 light{};
  light.dltType = type;
  light.dcvDiffuse = diffuse;
  light.dcvSpecular = {1.0f, 1.0f, 1.0f, 0.0f};
  if (type == D3DLIGHT_DIRECTIONAL)
    light.dvDirection = where;
  else
    light.dvPosition = where;
  light.dvRange = range;
  light.dvAttenuation0 = attenuation.x;
  light.dvAttenuation1 = attenuation.y;
  light.dvAttenuation2 = attenuation.z;
  return light;
}

void UseLight(Device* device, DWORD index, const D3DLIGHT7& light) {
  device->SetLight(index, &light);
  device->LightEnable(index, TRUE);
}

// A lit, textured dome: the program's usual mesh draw.
void LitDome(Device* device, const Textures& textures) {
  Camera(device);
  Material(device, {0.9f, 0.8f, 0.7f, 1.0f}, {0.3f, 0.3f, 0.4f, 1.0f});
  UseLight(device, 0, Light(D3DLIGHT_DIRECTIONAL, {0.3f, -0.4f, 1.0f}, {1.0f, 0.9f, 0.8f, 1.0f}));
  device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0x00302020);
  device->SetTexture(0, textures.smooth);
}

template <D3DPRIMITIVETYPE type, bool indexed>
void DomeDrawn(Device* device, const Textures& textures) {
  LitDome(device, textures);
  DrawDome(device, type, indexed);
}

// An untextured white dome, for the lights to show.
void WhiteDome(Device* device) {
  Camera(device);
  Material(device, {1.0f, 1.0f, 1.0f, 1.0f}, {0.2f, 0.2f, 0.2f, 1.0f});
}

struct Case {
  const char* name;
  PixelFormat colour, depth;
  void (*draw)(Device* device, const Textures& textures);
  // Where the devices are known to disagree, what differs; such a case is held to the bounds of
  // that difference instead.
  const char* knownDifference = nullptr;
};

// The software device's staged path (the state combinations without a fused kernel) interpolates
// diffuse and specular colours perspective-correctly at the ends of each run of pixels where
// TEXTUREPERSPECTIVE is on; its fused kernels, and the hardware device always, interpolate them
// linearly on the screen. The triangles' corners have different rhw, so the colours part. The
// software device's two paths disagree with each other here; the hardware device follows the
// fused kernels, which draw the scenes. These cases are held to the size of that difference:
// no channel further apart than a fifth of its range, over at most a quarter of the picture.
constexpr int kStagedColoursLargest = 51;
constexpr double kStagedColoursShare = 0.25;
constexpr const char* kStagedColours =
    "colours across triangles whose corners differ in rhw: perspective-correct on the software device's staged "
    "path, linear on the screen on the hardware device (and the software device's fused kernels)";

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

constexpr PixelFormat k565 = PixelFormat::Rgb565, k888 = PixelFormat::Xrgb8888, k8888 = PixelFormat::Argb8888;
constexpr PixelFormat kZ16 = PixelFormat::Depth16, kZ32 = PixelFormat::Depth32, kNoZ = PixelFormat::Unknown;

template <D3DBLEND source, D3DBLEND destination>
void BlendedTriangles(Device* device, const Textures& textures) {
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, source);
  device->SetRenderState(D3DRENDERSTATE_DESTBLEND, destination);
  device->SetTexture(0, textures.varied);
  DrawScreen(device, D3DPT_TRIANGLELIST, LevelTriangles());
}

template <D3DCMPFUNC compare>
void DepthCompared(Device* device, const Textures&) {
  device->SetRenderState(D3DRENDERSTATE_ZFUNC, compare);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  DrawScreen(device, D3DPT_TRIANGLELIST, ScreenTriangles());
}

template <DWORD colourOp, DWORD colourArg1, DWORD colourArg2, DWORD alphaOp, DWORD alphaArg1, DWORD alphaArg2>
void Stage(Device* device, const Textures& textures) {
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, colourOp);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, colourArg1);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, colourArg2);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, alphaArg1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, alphaArg2);
  // Alpha shows through the blend.
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetTexture(0, textures.varied);
  DrawScreen(device, D3DPT_TRIANGLELIST, LevelTriangles());
}

template <DWORD minify, DWORD magnify>
void Filtered(Device* device, const Textures& textures) {
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, minify);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, magnify);
  device->SetTexture(0, textures.smooth);
  // Enlarged: 16 texels over 30 pixels, and shrunk: 16 texels over 7, both repeating once.
  DrawScreen(device, D3DPT_TRIANGLESTRIP,
             {At(0.3f, 0.4f, 0xFFFFFFFF, 0.5f, 0.0f, 0.0f), At(29.6f, 0.4f, 0xFFFFFFFF, 0.5f, 1.0f, 0.0f),
              At(0.3f, 29.5f, 0xFFFFFFFF, 0.5f, 0.0f, 1.0f), At(29.6f, 29.5f, 0xFFFFFFFF, 0.5f, 1.0f, 1.0f)});
  DrawScreen(device, D3DPT_TRIANGLESTRIP,
             {At(31.2f, 3.3f, 0xFFFFFFFF, 0.5f, 0.0f, 0.0f), At(38.2f, 3.3f, 0xFFFFFFFF, 0.5f, 2.0f, 0.0f),
              At(31.2f, 24.3f, 0xFFFFFFFF, 0.5f, 0.0f, 6.0f), At(38.2f, 24.3f, 0xFFFFFFFF, 0.5f, 2.0f, 6.0f)});
}

template <DWORD cull>
void Culled(Device* device, const Textures& textures) {
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, cull);
  device->SetTexture(0, textures.varied);
  DrawScreen(device, D3DPT_TRIANGLELIST, ScreenTriangles());
}

template <DWORD cull>
void CulledDome(Device* device, const Textures& textures) {
  LitDome(device, textures);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, cull);
  DrawDome(device);
}

const Case kCases[] = {
    // Screen vertices: primitives, no texture bound, texture perspective.
    {"screen list, no texture", k888, kZ16, [](Device* d, const Textures&) {
       d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
       DrawScreen(d, D3DPT_TRIANGLELIST, ScreenTriangles());
     }},
    // One array drawn whole, then only its first triangle, changed, until it is taken for an array
    // that no longer changes, then whole again over a cleared target: the whole array must be drawn,
    // not only what the shorter draws sent.
    {"array drawn shorter, then whole again", k888, kZ16, [](Device* d, const Textures&) {
       d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
       std::vector<ScreenVertex> triangles = ScreenTriangles();
       auto draw = [&](DWORD count) {
         EXPECT_EQ(d->DrawPrimitive(D3DPT_TRIANGLELIST, SCREEN_VERTEX_FORMAT, triangles.data(), count, 0), S_OK);
       };
       draw(9);
       triangles[0].x += 3.0f;
       for (int i = 0; i < 40; ++i) draw(3);
       d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
       draw(9);
     }},
    {"screen strip, textured", k888, kZ16, [](Device* d, const Textures& t) {
       d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
       d->SetTexture(0, t.varied);
       std::vector<ScreenVertex> triangles = ScreenTriangles();
       triangles.resize(5);
       DrawScreen(d, D3DPT_TRIANGLESTRIP, triangles);
     }},
    {"screen list indexed", k888, kZ16, [](Device* d, const Textures& t) {
       d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
       d->SetTexture(0, t.varied);
       const std::vector<ScreenVertex> vertices = ScreenTriangles();
       WORD indices[] = {8, 7, 6, 0, 1, 2, 5, 4, 3};
       EXPECT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, SCREEN_VERTEX_FORMAT, vertices.data(), 9, indices, 9, 0), S_OK);
     }},
    {"texture perspective on", k888, kZ16, [](Device* d, const Textures& t) {
       TexturedTriangles(d, t.varied, ScreenTriangles());
     }},
    {"texture perspective off", k888, kZ16, [](Device* d, const Textures& t) {
       d->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, FALSE);
       TexturedTriangles(d, t.varied, ScreenTriangles());
     }},
    {"texture of 1-5-5-5 texels", k8888, kZ16, [](Device* d, const Textures& t) {
       TexturedTriangles(d, t.oneBit, ScreenTriangles());
     }},
    {"texture of 4-4-4-4 texels, blended", k888, kZ16, [](Device* d, const Textures& t) {
       d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
       d->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
       d->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
       TexturedTriangles(d, t.fourBits, ScreenTriangles());
     }},
    {"specular added", k888, kZ16, [](Device* d, const Textures& t) {
       d->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, TRUE);
       TexturedTriangles(d, t.varied, WithSpecular(LevelTriangles()));
     }},
    {"specular given but not enabled", k888, kZ16, [](Device* d, const Textures& t) {
       TexturedTriangles(d, t.varied, WithSpecular(ScreenTriangles()));
     }},

    // Texture stage 0.
    {"stage modulate", k8888, kZ16, Stage<D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE>},
    {"stage texture alone", k888, kZ16, Stage<D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE>},
    {"stage diffuse alone (argument 2)", k888, kZ16, Stage<D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE>},
    {"stage diffuse as argument 1", k888, kZ16, Stage<D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_TEXTURE>},
    {"stage texture colour, modulated alpha", k888, kZ16, Stage<D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE>},
    {"stage modulated colour, diffuse alpha", k8888, kZ16, Stage<D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE>},
    {"stage disabled", k888, kZ16, Stage<D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE>},
    {"stage alpha disabled", k888, kZ16, Stage<D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE>},
    {"staged colours where rhw varies", k888, kZ16, [](Device* d, const Textures& t) {
       Stage<D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE>(d, t);
       DrawScreen(d, D3DPT_TRIANGLELIST, ScreenTriangles());
     }, kStagedColours},
    {"specular added where rhw varies", k888, kZ16, [](Device* d, const Textures& t) {
       d->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, TRUE);
       TexturedTriangles(d, t.varied, WithSpecular(ScreenTriangles()));
     }, kStagedColours},
    {"stage texture alone, no texture bound", k888, kZ16, [](Device* d, const Textures& t) {
       Stage<D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE>(d, t);
       TexturedTriangles(d, nullptr, LevelTriangles());
     }},

    // Filters and wrapping (the triangles' coordinates run from -1 to 3).
    {"filters point, point", k888, kZ16, Filtered<D3DTFN_POINT, D3DTFG_POINT>},
    {"filters linear, linear", k888, kZ16, Filtered<D3DTFN_LINEAR, D3DTFG_LINEAR>},
    {"filters point minify, linear magnify", k888, kZ16, Filtered<D3DTFN_POINT, D3DTFG_LINEAR>},
    {"filters linear minify, point magnify", k888, kZ16, Filtered<D3DTFN_LINEAR, D3DTFG_POINT>},
    // The first row and column sample texture coordinate 0 exactly: texel 0, not the opposite
    // edge's texel wrapped from just below 0.
    {"point-sampled quad from a pixel centre at coordinate 0", k888, kZ16, [](Device* d, const Textures& t) {
       d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
       d->SetTexture(0, t.smooth);
       DrawScreen(d, D3DPT_TRIANGLESTRIP,
                  {At(31.0f, 3.0f, 0xFFFFFFFF, 0.5f, 0.0f, 0.0f), At(38.0f, 3.0f, 0xFFFFFFFF, 0.5f, 2.0f, 0.0f),
                   At(31.0f, 24.0f, 0xFFFFFFFF, 0.5f, 0.0f, 6.0f), At(38.0f, 24.0f, 0xFFFFFFFF, 0.5f, 2.0f, 6.0f)});
     }},
    {"wrapped linear", k888, kZ16, [](Device* d, const Textures& t) {
       d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
       d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
       TexturedTriangles(d, t.varied, ScreenTriangles());
     }},

    // Blending.
    {"blend off with factors set", k888, kZ16, [](Device* d, const Textures& t) {
       BlendedTriangles<D3DBLEND_ONE, D3DBLEND_ONE>(d, t);
       d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
       DrawScreen(d, D3DPT_TRIANGLELIST, ScreenTriangles());
     }},
    {"blend one, one", k888, kZ16, BlendedTriangles<D3DBLEND_ONE, D3DBLEND_ONE>},
    {"blend source alpha, inverse source alpha", k888, kZ16, BlendedTriangles<D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA>},
    {"blend one, zero", k888, kZ16, BlendedTriangles<D3DBLEND_ONE, D3DBLEND_ZERO>},
    {"blend zero, source colour", k888, kZ16, BlendedTriangles<D3DBLEND_ZERO, D3DBLEND_SRCCOLOR>},
    {"blend destination colour, zero", k888, kZ16, BlendedTriangles<D3DBLEND_DESTCOLOR, D3DBLEND_ZERO>},
    {"blend inverse destination colour, one", k888, kZ16, BlendedTriangles<D3DBLEND_INVDESTCOLOR, D3DBLEND_ONE>},
    {"blend source colour, inverse source colour", k888, kZ16, BlendedTriangles<D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR>},
    {"blend source alpha, one", k888, kZ16, BlendedTriangles<D3DBLEND_SRCALPHA, D3DBLEND_ONE>},
    {"blend destination alpha, inverse destination alpha", k8888, kZ16, BlendedTriangles<D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA>},
    // The target's memory has no alpha: read as opaque.
    {"blend destination alpha on a target without alpha", k888, kZ16, BlendedTriangles<D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA>},
    {"blend one, one on 16 bits", k565, kZ16, BlendedTriangles<D3DBLEND_ONE, D3DBLEND_ONE>},
    {"blend alpha on 16 bits, dithered", k565, kZ16, [](Device* d, const Textures& t) {
       d->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
       BlendedTriangles<D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA>(d, t);
     }},

    // Depth: every compare function against the backdrop's rising depth, on 16- and 32-bit depth.
    {"depth never", k888, kZ16, DepthCompared<D3DCMP_NEVER>},
    {"depth less", k888, kZ16, DepthCompared<D3DCMP_LESS>},
    {"depth equal", k888, kZ16, DepthCompared<D3DCMP_EQUAL>},
    {"depth less or equal", k888, kZ16, DepthCompared<D3DCMP_LESSEQUAL>},
    {"depth greater", k888, kZ16, DepthCompared<D3DCMP_GREATER>},
    {"depth not equal", k888, kZ16, DepthCompared<D3DCMP_NOTEQUAL>},
    {"depth greater or equal", k888, kZ16, DepthCompared<D3DCMP_GREATEREQUAL>},
    {"depth always", k888, kZ16, DepthCompared<D3DCMP_ALWAYS>},
    {"depth less, 32 bits", k888, kZ32, DepthCompared<D3DCMP_LESS>},
    {"depth greater, 32 bits", k565, kZ32, DepthCompared<D3DCMP_GREATER>},
    {"depth off", k888, kZ16, [](Device* d, const Textures& t) {
       d->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
       DepthCompared<D3DCMP_LESSEQUAL>(d, t);
     }},
    {"depth tested, not written", k888, kZ16, [](Device* d, const Textures& t) {
       // The second pass passes where the first left the depth as it was.
       d->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
       DepthCompared<D3DCMP_LESS>(d, t);
       d->SetTexture(0, t.varied);
       d->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
       DrawScreen(d, D3DPT_TRIANGLELIST, ScreenTriangles());
     }},
    {"no depth buffer", k888, kNoZ, DepthCompared<D3DCMP_NEVER>},

    // Culling: the triangles have both windings.
    {"cull none", k888, kZ16, Culled<D3DCULL_NONE>},
    {"cull clockwise", k888, kZ16, Culled<D3DCULL_CW>},
    {"cull counter-clockwise", k888, kZ16, Culled<D3DCULL_CCW>},
    {"mesh cull none", k888, kZ16, CulledDome<D3DCULL_NONE>},
    {"mesh cull clockwise", k888, kZ16, CulledDome<D3DCULL_CW>},
    {"mesh cull counter-clockwise", k888, kZ16, CulledDome<D3DCULL_CCW>},

    // 16-bit targets.
    {"16 bits, not dithered", k565, kZ16, [](Device* d, const Textures& t) {
       TexturedTriangles(d, t.varied, ScreenTriangles());
     }},
    {"16 bits, dithered", k565, kZ16, [](Device* d, const Textures& t) {
       d->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
       TexturedTriangles(d, t.varied, ScreenTriangles());
     }},
    {"16 bits, dithered lit dome", k565, kZ16, [](Device* d, const Textures& t) {
       d->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
       LitDome(d, t);
       DrawDome(d);
     }},

    // Clearing.
    {"clear rectangles", k888, kZ16, [](Device* d, const Textures& t) {
       const D3DRECT rects[] = {{2, 3, 12, 9}, {30, 20, 50, 40}, {20, 5, 20, 9}};
       d->Clear(3, rects, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFE0C000, 0.0f, 0);
       DepthCompared<D3DCMP_LESS>(d, t);
     }},
    {"clear depth alone", k888, kZ16, [](Device* d, const Textures& t) {
       d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0xFFE0C000, 0.3f, 0);
       DepthCompared<D3DCMP_LESS>(d, t);
     }},
    {"clear colour of 16 bits", k565, kZ16, [](Device* d, const Textures&) {
       const D3DRECT rect{5, 5, 25, 25};
       d->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF7F3F1F, 1.0f, 0);
     }},
    {"clear inside an offset viewport", k888, kZ16, [](Device* d, const Textures& t) {
       const D3DVIEWPORT7 viewport{6, 4, 20, 18, 0.0f, 1.0f};
       d->SetViewport(&viewport);
       const D3DRECT rect{0, 0, 12, 12};
       d->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF00A0A0, 1.0f, 0);
       d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.6f, 0);
       DepthCompared<D3DCMP_LESS>(d, t);
     }},

    // Mesh vertices: primitives.
    {"mesh indexed list", k888, kZ16, DomeDrawn<D3DPT_TRIANGLELIST, true>},
    {"mesh list", k888, kZ16, DomeDrawn<D3DPT_TRIANGLELIST, false>},
    {"mesh indexed strip", k888, kZ16, DomeDrawn<D3DPT_TRIANGLESTRIP, true>},
    {"mesh strip", k888, kZ32, DomeDrawn<D3DPT_TRIANGLESTRIP, false>},
    {"mesh perspective off", k888, kZ16, [](Device* d, const Textures& t) {
       LitDome(d, t);
       d->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, FALSE);
       d->SetTexture(0, t.varied);
       DrawDome(d);
     }},
    {"mesh linear filters", k888, kZ16, [](Device* d, const Textures& t) {
       LitDome(d, t);
       d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
       d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
       DrawDome(d);
     }},
    {"mesh through the near plane", k888, kZ16, [](Device* d, const Textures& t) {
       LitDome(d, t);
       Camera(d, 0.9f);
       DrawDome(d);
     }},

    // Lighting.
    {"lighting off", k888, kZ16, [](Device* d, const Textures& t) {
       LitDome(d, t);
       d->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
       DrawDome(d);
     }},
    {"lighting on, no light", k888, kZ16, [](Device* d, const Textures& t) {
       LitDome(d, t);
       d->LightEnable(0, FALSE);
       DrawDome(d);
     }},
    {"directional light, untextured", k888, kZ16, [](Device* d, const Textures& t) {
       LitDome(d, t);
       d->SetTexture(0, nullptr);
       DrawDome(d);
     }},
    {"point light", k888, kZ16, [](Device* d, const Textures&) {
       WhiteDome(d);
       UseLight(d, 0, Light(D3DLIGHT_POINT, {0.5f, 0.5f, -1.5f}, {1.0f, 0.6f, 0.3f, 1.0f}));
       DrawDome(d);
     }},
    {"point light attenuated", k888, kZ16, [](Device* d, const Textures&) {
       WhiteDome(d);
       D3DLIGHT7 light = Light(D3DLIGHT_POINT, {-0.3f, 0.6f, -1.0f}, {1.0f, 1.0f, 0.8f, 1.0f}, 100.0f, {0.2f, 0.5f, 0.8f});
       light.dcvAmbient = {0.1f, 0.3f, 0.1f, 0.0f};
       UseLight(d, 0, light);
       DrawDome(d);
     }},
    {"point light out of range for part", k888, kZ16, [](Device* d, const Textures&) {
       WhiteDome(d);
       UseLight(d, 0, Light(D3DLIGHT_POINT, {0.8f, -0.8f, -0.6f}, {0.4f, 0.8f, 1.0f, 1.0f}, 1.3f, {0.0f, 1.0f, 0.0f}));
       DrawDome(d);
     }},
    {"two lights and the ambient state", k888, kZ16, [](Device* d, const Textures& t) {
       LitDome(d, t);
       UseLight(d, 1, Light(D3DLIGHT_POINT, {-1.0f, 0.0f, -1.0f}, {0.0f, 0.5f, 1.0f, 1.0f}, 100.0f, {0.5f, 0.3f, 0.0f}));
       d->SetRenderState(D3DRENDERSTATE_AMBIENT, 0x00406080);
       DrawDome(d);
     }},
    {"specular highlights", k888, kZ16, [](Device* d, const Textures& t) {
       LitDome(d, t);
       Material(d, {0.5f, 0.5f, 0.6f, 1.0f}, {0.2f, 0.2f, 0.2f, 1.0f}, {1.0f, 0.9f, 0.7f, 1.0f}, 8.0f);
       UseLight(d, 1, Light(D3DLIGHT_POINT, {0.2f, 0.2f, -1.2f}, {0.6f, 0.6f, 0.6f, 1.0f}));
       d->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, TRUE);
       DrawDome(d);
     }},
    {"normals normalised", k888, kZ16, [](Device* d, const Textures& t) {
       LitDome(d, t);
       Matrix4 world;
       SetScale(world, 1.0f, 0.6f, 0.8f);
       d->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
       d->SetRenderState(D3DRENDERSTATE_NORMALIZENORMALS, TRUE);
       DrawDome(d);
     }},
    {"normals as given", k888, kZ16, [](Device* d, const Textures& t) {
       LitDome(d, t);
       Matrix4 world;
       SetScale(world, 1.0f, 0.6f, 0.8f);
       d->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
       DrawDome(d);
     }},
    {"translucent material, blended", k888, kZ16, [](Device* d, const Textures& t) {
       LitDome(d, t);
       Material(d, {0.9f, 0.8f, 0.7f, 0.4f}, {0.3f, 0.3f, 0.4f, 1.0f});
       d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
       d->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
       d->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
       DrawDome(d);
     }},

    // Viewports.
    {"mesh in an offset viewport", k888, kZ16, [](Device* d, const Textures& t) {
       const D3DVIEWPORT7 viewport{12, 5, 24, 20, 0.0f, 1.0f};
       d->SetViewport(&viewport);
       LitDome(d, t);
       Matrix4 projection;
       BuildProjection(projection, 1.0f, 20.0f / 24.0f, 0.5f, 10.0f);
       d->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
       DrawDome(d);
     }},
    {"mesh in a depth range", k888, kZ16, [](Device* d, const Textures& t) {
       const D3DVIEWPORT7 viewport{0, 0, kWidth, kHeight, 0.4f, 0.7f};
       d->SetViewport(&viewport);
       LitDome(d, t);
       DrawDome(d);
     }},
    {"screen vertices in an offset viewport", k888, kZ16, [](Device* d, const Textures& t) {
       const D3DVIEWPORT7 viewport{8, 6, 24, 18, 0.2f, 0.9f};
       d->SetViewport(&viewport);
       TexturedTriangles(d, t.varied, ScreenTriangles());
     }},
};

struct Difference {
  int largest = 0;          // the largest channel difference anywhere
  int beyond = 0;           // pixels beyond the tolerance
  int beyondOffEdges = 0;   // of those, where the software picture is smooth
  int firstX = -1, firstY = -1;
  std::uint32_t software = 0, hardware = 0;
};

int ChannelDifference(std::uint32_t a, std::uint32_t b) {
  int largest = 0;
  for (int shift = 0; shift < 32; shift += 8)
    largest = std::max(largest, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return largest;
}

// A channel's tolerance: interpolation and rounding on 8 bits, one more 5-6-5 step on 16.
// Measured: at most 2 on 8 bits, 9 on 16 bits (one 5-bit step of 8.2 where a value sits on the
// edge of two).
int Tolerance(PixelFormat colour) { return colour == PixelFormat::Rgb565 ? 9 : 3; }
// Pixels beyond the tolerance, all on edges: one in a hundred (12 of the 1200). Measured: at most
// 4, on the near plane's cut and on 16-bit edges.
constexpr double kEdgeShare = 0.01;

Difference Compare(const std::vector<std::uint32_t>& software, const std::vector<std::uint32_t>& hardware, int tolerance) {
  Difference difference;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t s = software[y * kWidth + x], h = hardware[y * kWidth + x];
      const int channel = ChannelDifference(s, h);
      difference.largest = std::max(difference.largest, channel);
      if (channel <= tolerance) continue;
      ++difference.beyond;
      bool edge = false;
      for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < kWidth && ny < kHeight && ChannelDifference(s, software[ny * kWidth + nx]) > tolerance)
          edge = true;
      }
      if (edge) continue;
      if (difference.beyondOffEdges++ == 0) {
        difference.firstX = x;
        difference.firstY = y;
        difference.software = s;
        difference.hardware = h;
      }
    }
  return difference;
}

class HardwareDeviceAgreement : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    std::string why;
    gpu = TestGpu(&why);
    if (!gpu) GTEST_SKIP() << "no OpenGL ES 3 context without a display can be made here: " << why;
  }

  // Draws the case on both devices; the two pictures, software first.
  std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> DrawOnBoth(const Case& c) {
    SoftwareTarget software(kWidth, kHeight, c.colour, c.depth);
    std::unique_ptr<SoftwareTarget> hardware = HardwareTarget(gpu, c.colour, c.depth);
    std::vector<std::uint32_t> pictures[2];
    SoftwareTarget* targets[2] = {&software, hardware.get()};
    for (int i = 0; i < 2; ++i) {
      Device* device = targets[i]->device;
      if (!device) return {};
      const Textures textures = MakeTextures(*targets[i]);
      EXPECT_EQ(device->BeginScene(), S_OK);
      Backdrop(device, c.depth != kNoZ);
      c.draw(device, textures);
      EXPECT_EQ(device->EndScene(), S_OK);
      pictures[i] = Picture(*targets[i]);
    }
    return {pictures[0], pictures[1]};
  }

  GpuContext* gpu = nullptr;
};

TEST_P(HardwareDeviceAgreement, DrawsWhatTheSoftwareDeviceDraws) {
  const Case& c = GetParam();
  const auto [software, hardware] = DrawOnBoth(c);
  ASSERT_FALSE(hardware.empty()) << "the hardware device could not be made";
  const int tolerance = Tolerance(c.colour);
  const Difference difference = Compare(software, hardware, tolerance);
  const std::string known = c.knownDifference ? std::string("; known to differ: ") + c.knownDifference : "";
  if (c.knownDifference) {
    EXPECT_LE(difference.largest, kStagedColoursLargest) << known;
    EXPECT_LE(difference.beyond, kStagedColoursShare * kWidth * kHeight) << known;
    return;
  }
  EXPECT_EQ(difference.beyondOffEdges, 0)
      << difference.beyondOffEdges << " pixels where the software picture is smooth differ by more than " << tolerance
      << " (largest difference " << difference.largest << "), the first at " << difference.firstX << ","
      << difference.firstY << std::hex << ": software " << difference.software << ", hardware " << difference.hardware
      << known;
  EXPECT_LE(difference.beyond, kEdgeShare * kWidth * kHeight)
      << "pixels beyond the tolerance on edges (largest difference " << difference.largest << ")" << known;
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string name;
  bool upper = true;
  for (const char* at = info.param.name; *at; ++at) {
    if (std::isalnum(static_cast<unsigned char>(*at))) {
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*at))) : *at;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryState, HardwareDeviceAgreement, testing::ValuesIn(kCases), CaseName);

}  // namespace
