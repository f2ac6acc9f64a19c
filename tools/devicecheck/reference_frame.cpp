#include "reference_frame.h"

#include <cmath>
#include <numbers>

#include "platform/ddraw/pixel_format.h"
#include "render/math3d.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kTextureSize = 256;
constexpr int kSegments = 64, kSides = 32;

template <typename Texel>
HRESULT FillTexture(IDirectDrawSurface7* texture, Texel texel) {
  DDSURFACEDESC2 description{};
  description.dwSize = sizeof description;
  const HRESULT status = texture->Lock(nullptr, &description, DDLOCK_WAIT, nullptr);
  if (FAILED(status)) return status;
  for (int y = 0; y < kTextureSize; ++y) {
    auto* row = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(description.lpSurface) +
                                                 static_cast<std::ptrdiff_t>(y) * description.lPitch);
    for (int x = 0; x < kTextureSize; ++x) row[x] = static_cast<std::uint16_t>(PackArgb(PixelFormat::Rgb565, texel(x, y)));
  }
  return texture->Unlock(nullptr);
}

void BuildTorus(std::vector<MeshVertex>& vertices, std::vector<WORD>& indices) {
  constexpr float kMajor = 70.0f, kMinor = 19.0f;
  constexpr double kTau = 2.0 * std::numbers::pi;
  vertices.clear();
  indices.clear();
  for (int i = 0; i < kSegments; ++i) {
    const double a = kTau * i / kSegments;
    for (int j = 0; j < kSides; ++j) {
      const double b = kTau * j / kSides;
      const double ring = kMajor + kMinor * std::cos(b);
      vertices.push_back(MeshVertex{static_cast<float>(ring * std::cos(a)), static_cast<float>(kMinor * std::sin(b)),
                                    static_cast<float>(ring * std::sin(a)),
                                    static_cast<float>(std::cos(b) * std::cos(a)), static_cast<float>(std::sin(b)),
                                    static_cast<float>(std::cos(b) * std::sin(a)), 4.0f * i / kSegments,
                                    2.0f * j / kSides});
    }
  }
  auto index = [](int i, int j) { return static_cast<WORD>((i % kSegments) * kSides + (j % kSides)); };
  for (int i = 0; i < kSegments; ++i)
    for (int j = 0; j < kSides; ++j) {
      indices.insert(indices.end(), {index(i, j), index(i, j + 1), index(i + 1, j + 1)});
      indices.insert(indices.end(), {index(i, j), index(i + 1, j + 1), index(i + 1, j)});
    }
}

Matrix4 Scale(float s) {
  Matrix4 m;
  SetIdentity(m);
  m._11 = m._22 = m._33 = s;
  return m;
}

}  // namespace

ReferenceFrame::~ReferenceFrame() {
  ReleaseAndClear(patternTexture);
  ReleaseAndClear(checkerTexture);
}

HRESULT ReferenceFrame::Create() {
  HRESULT status = offscreen.Create(kWidth, kHeight, PixelFormat::Rgb565, PixelFormat::Depth16);
  if (FAILED(status)) return status;

  const DWORD textureCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
  status = offscreen.CreateSurface(textureCaps, kTextureSize, kTextureSize, PixelFormat::Rgb565, &patternTexture);
  if (FAILED(status)) return status;
  status = FillTexture(patternTexture, [](int x, int y) {
    return 0xFF000000u | (static_cast<std::uint32_t>((x ^ y) & 0xFF) << 16) |
           (static_cast<std::uint32_t>((x * 2) & 0xFF) << 8) | static_cast<std::uint32_t>((y * 3) & 0xFF);
  });
  if (FAILED(status)) return status;
  status = offscreen.CreateSurface(textureCaps, kTextureSize, kTextureSize, PixelFormat::Rgb565, &checkerTexture);
  if (FAILED(status)) return status;
  status = FillTexture(checkerTexture, [](int x, int y) {
    return ((x / 32 + y / 32) % 2 == 0) ? 0xFFFFFFFFu : 0xFF606060u;
  });
  if (FAILED(status)) return status;

  BuildTorus(torusVertices, torusIndices);
  return S_OK;
}

HRESULT ReferenceFrame::Draw() {
  if (!Device()) return E_FAIL;
  Clear();
  const HRESULT status = Device()->BeginScene();
  if (FAILED(status)) return status;
  DrawBackdrop();
  DrawLitTorus();
  DrawAdditiveTorus();
  return Device()->EndScene();
}

void ReferenceFrame::Clear() {
  Matrix4 view, projection;
  BuildLookAt(view, Vec3(0.0f, 60.0f, -290.0f), Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
  BuildProjection(projection, std::numbers::pi_v<float> / 4.0f, 1.0f, 1.0f, 5000.0f);
  Device()->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
  Device()->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
  Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}

void ReferenceFrame::DrawBackdrop() {
  const ScreenVertex backdrop[4] = {
      {0.0f, 768.0f, 0.5f, 0.5f, 0xFFFFFFFF, 0, 0.0f, 1.0f},
      {0.0f, 0.0f, 0.5f, 0.5f, 0xFFFFFFFF, 0, 0.0f, 0.0f},
      {1024.0f, 768.0f, 0.5f, 0.5f, 0xFFFFFFFF, 0, 1.0f, 1.0f},
      {1024.0f, 0.0f, 0.5f, 0.5f, 0xFFFFFFFF, 0, 1.0f, 0.0f},
  };
  Device()->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
  Device()->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
  Device()->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  Device()->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  Device()->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, FALSE);
  Device()->SetTexture(0, patternTexture);
  Device()->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
  Device()->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  Device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  Device()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  Device()->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  Device()->DrawPrimitive(D3DPT_TRIANGLESTRIP, SCREEN_VERTEX_FORMAT, backdrop, 4, 0);
}

void ReferenceFrame::DrawLitTorus() {
  Matrix4 rotation, world;
  SetRotationY(rotation, 0.3f);
  MultiplyMatrix(world, Scale(1.8f), rotation);
  Device()->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  D3DLIGHT7 light;
  InitLight(light, D3DLIGHT_POINT, 0.0f, 210.0f, -300.0f);
  Device()->SetLight(0, &light);
  Device()->LightEnable(0, TRUE);
  D3DMATERIAL7 material;
  InitMaterial(material, 1.0f, 1.0f, 1.0f, 1.0f);
  Device()->SetMaterial(&material);
  Device()->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  Device()->SetRenderState(D3DRENDERSTATE_AMBIENT, 0x20202020);
  Device()->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
  Device()->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
  Device()->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
  Device()->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
  Device()->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE);
  Device()->SetTexture(0, checkerTexture);
  const DWORD vertexCount = static_cast<DWORD>(torusVertices.size());
  const DWORD indexCount = static_cast<DWORD>(torusIndices.size());
  Device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, MESH_VERTEX_FORMAT, torusVertices.data(), vertexCount,
                               torusIndices.data(), indexCount, 0);
}

void ReferenceFrame::DrawAdditiveTorus() {
  Matrix4 rotation, world;
  SetRotationX(rotation, 1.0f);
  MultiplyMatrix(world, Scale(2.4f), rotation);
  Device()->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  Device()->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  Device()->SetTexture(0, patternTexture);
  Device()->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  Device()->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  Device()->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
  Device()->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  const DWORD vertexCount = static_cast<DWORD>(torusVertices.size());
  const DWORD indexCount = static_cast<DWORD>(torusIndices.size());
  Device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, MESH_VERTEX_FORMAT, torusVertices.data(), vertexCount,
                               torusIndices.data(), indexCount, 0);
}
