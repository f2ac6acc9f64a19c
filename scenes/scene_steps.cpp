/*
 * Shared steps the scenes call to place objects, read their camera tracks, set device states and
 * fit the picture to the viewport. The viewport's widening is measured afresh on each call and
 * drives the projection aspect, the backdrop's texture span and the choice of backdrop picture, so
 * these agree only while the viewport and chosen aspect stay the same. The state setters change
 * just what they list; other device state carries over from earlier drawing.
 */
#include "scenes/scene_steps.h"

#include <algorithm>

#include "assets/texture_registry.h"

// Vertices are row vectors, so s · rotation · t scales first, then turns, then moves: the
// translation is neither scaled nor turned.
void ComposeWorld(Matrix4& world, const Vec3& scale, const Matrix4& rotation, const Vec3& translation) {
  Matrix4 s, t;
  SetScale(s, scale.x, scale.y, scale.z);
  SetTranslation(t, translation.x, translation.y, translation.z);
  MultiplyMatrix(world, rotation, t);
  // world is both operand and result here, so MultiplyMatrix has to allow that overlap.
  MultiplyMatrix(world, s, world);
}

void LoadCameraTracks(const char* positionName, const char* targetName, const char* upName,
                      std::unique_ptr<CameraSpline>& positionSpline, std::unique_ptr<CameraSpline>& targetSpline,
                      std::unique_ptr<CameraSpline>& upSpline) {
  positionSpline = std::make_unique<CameraSpline>();
  targetSpline = std::make_unique<CameraSpline>();
  upSpline = std::make_unique<CameraSpline>();
  LoadSplineTriple(positionName, targetName, upName, *positionSpline, *targetSpline, *upSpline);
}

// A track without a spline reads as the origin, so Update can run before the splines are loaded.
Vec3 EvaluateTrack(const std::unique_ptr<CameraSpline>& spline, float t) {
  Vec3 point(0.0f, 0.0f, 0.0f);
  if (spline) EvaluateSpline(*spline, t, point);
  return point;
}

void SetLinearFiltering(IDirect3DDevice7* device) {
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MAXANISOTROPY, 1);
}

void SetDepthTestedStates(IDirect3DDevice7* device, DWORD cullMode) {
  device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, FALSE);
  device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
  device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
  device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, cullMode);
}

// Blending stays off, but the factors are already one and one: a scene need only switch
// ALPHABLENDENABLE on to add its colours to the picture, where black adds nothing.
void SetAdditiveReadyStates(IDirect3DDevice7* device, BOOL lighting) {
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, lighting);
  device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0x20202020);
  device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
  device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
  device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, FALSE);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, FALSE);
  device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_FOGENABLE, FALSE);
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
}

// Stage 0 passes the texel colour through, so vertex colour and lighting have no effect on it.
void SetTextureColourOnly(IDirect3DDevice7* device) {
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
}

namespace {

float ViewportWidening(IDirect3DDevice7* device, D3DVIEWPORT7& viewport) {
  // Zeroed first, so a failing GetViewport does not leave indeterminate values to compute with.
  viewport = D3DVIEWPORT7{};
  device->GetViewport(&viewport);
  return PictureWidening(viewport, ChosenPictureAspect());
}

}  // namespace

float ViewportWidening(IDirect3DDevice7* device) {
  D3DVIEWPORT7 viewport;
  return ViewportWidening(device, viewport);
}

// The reciprocal: a widening of 1.25 gives 0.8.
float ProjectionAspect(IDirect3DDevice7* device) { return 1.0f / ViewportWidening(device); }

void FillBackdropQuad(IDirect3DDevice7* device, ScreenVertex (&quad)[4], const BackdropPicture& picture) {
  D3DVIEWPORT7 viewport;
  const float widening = ViewportWidening(device, viewport);
  const float left = static_cast<float>(viewport.dwX), top = static_cast<float>(viewport.dwY);
  const float right = left + static_cast<float>(viewport.dwWidth), bottom = top + static_cast<float>(viewport.dwHeight);
  float firstU = 0.0f, lastU = 1.0f;
  if (widening > 1.0f) {
    // Without a wide picture, a widening of 1.5 gives u from -0.25 to 1.25, past the picture's
    // edges. A wide one is cropped about its middle and shown whole at WIDEST_PICTURE.
    const float halfSpan = picture.wideName ? widening / (2.0f * WIDEST_PICTURE) : widening / 2.0f;
    firstU = 0.5f - halfSpan;
    lastU = 0.5f + halfSpan;
  }
  quad[0] = ScreenVertex{left, bottom, 0.5f, 0.5f, 0xFFFFFFFF, 0, firstU, 1.0f};
  quad[1] = ScreenVertex{left, top, 0.5f, 0.5f, 0xFFFFFFFF, 0, firstU, 0.0f};
  quad[2] = ScreenVertex{right, bottom, 0.5f, 0.5f, 0xFFFFFFFF, 0, lastU, 1.0f};
  quad[3] = ScreenVertex{right, top, 0.5f, 0.5f, 0xFFFFFFFF, 0, lastU, 0.0f};
}

void DrawBackdropQuad(IDirect3DDevice7* device, const ScreenVertex (&quad)[4], const BackdropPicture& picture) {
  // Must match the choice in FillBackdropQuad, whose u span suits only that picture; refill the
  // quad when the viewport changes.
  const bool wide = picture.wideName && ViewportWidening(device) > 1.0f;
  device->SetTexture(0, GetTextureSurface(wide ? picture.wideName : picture.name));
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, SCREEN_VERTEX_FORMAT, quad, 4, 0);
}

// Needs at least one count. A mesh that was not found counts 0, which makes the result 0 and the
// blend empty.
DWORD SmallestCount(std::initializer_list<DWORD> counts) { return std::min(counts); }
