/*
 * Puts a device's whole state back to its starting values. Everything is zeroed first and the
 * exceptions are then written over it, so a state not named here ends as zero.
 */
#include "platform/d3d/device_state.h"

namespace {

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

}  // namespace

void ResetDeviceState(DeviceState& state, bool hasDepthBuffer, int targetWidth, int targetHeight) {
  // Must come first, since it wipes every field, lights and their enabled flags included.
  state = DeviceState{};
  auto& render = state.renderStates;
  render[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = TRUE;
  render[D3DRENDERSTATE_ZENABLE] = hasDepthBuffer ? D3DZB_TRUE : D3DZB_FALSE;
  render[D3DRENDERSTATE_ZWRITEENABLE] = TRUE;
  // One and zero make the blend equation yield the source colour unchanged, until a program sets
  // other factors.
  render[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
  render[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
  render[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
  render[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
  render[D3DRENDERSTATE_DITHERENABLE] = FALSE;
  render[D3DRENDERSTATE_ALPHABLENDENABLE] = FALSE;
  render[D3DRENDERSTATE_SPECULARENABLE] = FALSE;
  render[D3DRENDERSTATE_LIGHTING] = TRUE;
  render[D3DRENDERSTATE_AMBIENT] = 0;
  render[D3DRENDERSTATE_NORMALIZENORMALS] = FALSE;

  for (DWORD stage = 0; stage < kMaxTextureStages; ++stage) {
    auto& states = state.stageStates[stage];
    // Only stage 0 contributes: texture times current colour. Stage 1 is disabled, which ends the
    // chain.
    states[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    states[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    states[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    states[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;  // texture alpha times vertex alpha
    states[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    states[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    states[D3DTSS_MAGFILTER] = D3DTFG_POINT;
    states[D3DTSS_MINFILTER] = D3DTFN_POINT;
    states[D3DTSS_MAXANISOTROPY] = 1;
  }

  state.world = state.view = state.projection = Identity();
  // Specular, emissive and power keep the zeros from the reset.
  state.material.dcvDiffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  state.material.dcvAmbient = {1.0f, 1.0f, 1.0f, 1.0f};
  state.viewport = D3DVIEWPORT7{0, 0, static_cast<DWORD>(targetWidth), static_cast<DWORD>(targetHeight), 0.0f, 1.0f};
}
