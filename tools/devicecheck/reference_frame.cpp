/*
 * Draws one fixed scene through an offscreen Direct3D 7 style device, so that repeated runs have
 * the same input. Create makes the device, two textures and the torus mesh, and has to succeed
 * before Draw. Draw sets the camera, then runs three passes that share the device's state: each
 * sets only what must differ from the pass before, so reordering them or dropping a state call
 * changes the later ones. Both tori use the same vertices and indices under different world
 * matrices.
 */
#include "reference_frame.h"

#include "platform/ddraw/pixel_format.h"
#include "tools/devicecheck/reference_frame_content.h"

namespace {

// The texture must be RGB565 and kReferenceTextureSize on each side, as neither is checked here.
// texel supplies ARGB, which is packed to 16 bits.
HRESULT FillTexture(IDirectDrawSurface7* texture, std::uint32_t (*texel)(int x, int y)) {
  DDSURFACEDESC2 description{};
  description.dwSize = sizeof description;
  const HRESULT status = texture->Lock(nullptr, &description, DDLOCK_WAIT, nullptr);
  if (FAILED(status)) return status;
  for (int y = 0; y < kReferenceTextureSize; ++y) {
    // lPitch counts bytes and may exceed the width of a row, so the row address is worked out in
    // bytes before the cast to 16-bit texels.
    auto* row = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(description.lpSurface) +
                                                 static_cast<std::ptrdiff_t>(y) * description.lPitch);
    for (int x = 0; x < kReferenceTextureSize; ++x)
      row[x] = static_cast<std::uint16_t>(PackArgb(PixelFormat::Rgb565, texel(x, y)));
  }
  return texture->Unlock(nullptr);
}

}  // namespace

// This body runs before the members are destroyed, so the textures are released while offscreen
// still exists.
ReferenceFrame::~ReferenceFrame() {
  ReleaseAndClear(patternTexture);
  ReleaseAndClear(checkerTexture);
}

// Stops at the first failure and returns its status. Textures made up to then stay in their
// fields, and the destructor releases them.
HRESULT ReferenceFrame::Create() {
  HRESULT status = offscreen.Create(kReferenceWidth, kReferenceHeight, PixelFormat::Rgb565, PixelFormat::Depth16);
  if (FAILED(status)) return status;

  const DWORD textureCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
  status = offscreen.CreateSurface(textureCaps, kReferenceTextureSize, kReferenceTextureSize, PixelFormat::Rgb565,
                                   &patternTexture);
  if (FAILED(status)) return status;
  status = FillTexture(patternTexture, PatternTexel);
  if (FAILED(status)) return status;
  status = offscreen.CreateSurface(textureCaps, kReferenceTextureSize, kReferenceTextureSize, PixelFormat::Rgb565,
                                   &checkerTexture);
  if (FAILED(status)) return status;
  status = FillTexture(checkerTexture, CheckerTexel);
  if (FAILED(status)) return status;

  BuildReferenceTorus(torusVertices, torusIndices);
  return S_OK;
}

// Without a device it returns E_FAIL before touching anything. If BeginScene fails, no pass runs
// and EndScene is not called.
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
  Matrix4 view = ReferenceView(), projection = ReferenceProjection();
  Device()->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
  Device()->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
  // Depth 1.0 is the farthest value, so the first torus surface at a pixel passes the
  // less-or-equal test.
  Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}

void ReferenceFrame::DrawBackdrop() {
  ScreenVertex backdrop[4];
  BuildReferenceBackdrop(backdrop);
  // Switching depth off stops both testing and writing, so the backdrop covers the whole target
  // yet cannot hide the tori drawn after it.
  Device()->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
  Device()->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
  Device()->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  Device()->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  Device()->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, FALSE);
  Device()->SetTexture(0, patternTexture);
  Device()->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
  Device()->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  // Texture times vertex colour: the backdrop's white vertices leave the pattern unchanged. The
  // setting stays in force for the lit torus, where the lighting result darkens or tints the
  // checker.
  Device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  Device()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  Device()->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  Device()->DrawPrimitive(D3DPT_TRIANGLESTRIP, SCREEN_VERTEX_FORMAT, backdrop, 4, 0);
}

// Turns on the depth and lighting that the backdrop had off. Blending remains off from that pass,
// so this torus replaces the pixels behind it.
void ReferenceFrame::DrawLitTorus() {
  Matrix4 world = LitTorusWorld();
  Device()->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  D3DLIGHT7 light;
  InitLight(light, D3DLIGHT_POINT, kReferenceLightPosition.x, kReferenceLightPosition.y, kReferenceLightPosition.z);
  Device()->SetLight(0, &light);
  Device()->LightEnable(0, TRUE);
  D3DMATERIAL7 material;
  // With a white material, the shading comes from the light and ambient colours alone.
  InitMaterial(material, 1.0f, 1.0f, 1.0f, 1.0f);
  Device()->SetMaterial(&material);
  Device()->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  Device()->SetRenderState(D3DRENDERSTATE_AMBIENT, kReferenceAmbient);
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

// Relies on the depth test and depth writing left on by DrawLitTorus, so the solid torus hides the
// parts behind it. Because writing stays on, a near surface drawn first also rejects farther ones
// of this torus, which makes the index order part of the result.
void ReferenceFrame::DrawAdditiveTorus() {
  Matrix4 world = AdditiveTorusWorld();
  Device()->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  Device()->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  Device()->SetTexture(0, patternTexture);
  Device()->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  // One plus one adds the source to what is there, up to the channel's maximum: 100 and 200 of 255
  // give 255.
  Device()->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  Device()->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
  Device()->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  const DWORD vertexCount = static_cast<DWORD>(torusVertices.size());
  const DWORD indexCount = static_cast<DWORD>(torusIndices.size());
  Device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, MESH_VERTEX_FORMAT, torusVertices.data(), vertexCount,
                               torusIndices.data(), indexCount, 0);
}
