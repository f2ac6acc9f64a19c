/*
 * Turns the raw numbers a program has stored as device states into the typed choices a draw works
 * from. ReadPipelineChoices reads render states and texture stage 0 and leaves the DeviceState
 * unchanged. The helpers replace numbers they do not handle with a fixed default, so the
 * enumerators in the result are ones that later stages know.
 */
#include "platform/d3d/pipeline_choices.h"

namespace {

// Everything but the texture reads as diffuse, D3DTA_CURRENT included, since stage 0 has no
// earlier result.
StageArgument ArgumentOf(DWORD value) { return value == D3DTA_TEXTURE ? StageArgument::Texture : StageArgument::Diffuse; }

D3DTEXTUREOP OperationOf(DWORD value) {
  switch (value) {
    case D3DTOP_DISABLE: return D3DTOP_SELECTARG2;  // stage 0 off: the vertex colour
    case D3DTOP_SELECTARG1:
    case D3DTOP_SELECTARG2:
    case D3DTOP_MODULATE: return static_cast<D3DTEXTUREOP>(value);
    // Any other number, 0 included, is treated as a modulate.
    default: return D3DTOP_MODULATE;
  }
}

bool UsesTexture(D3DTEXTUREOP op, StageArgument arg1, StageArgument arg2) {
  // Only arguments the operation reads count: SELECTARG1 with the texture in arg2 needs no
  // texture.
  if (op == D3DTOP_SELECTARG1) return arg1 == StageArgument::Texture;
  if (op == D3DTOP_SELECTARG2) return arg2 == StageArgument::Texture;
  return arg1 == StageArgument::Texture || arg2 == StageArgument::Texture;
}

D3DBLEND BlendOf(DWORD value, D3DBLEND fallback) {
  // Factors run from 1 to 10, so 0 or 11 gives the fallback.
  return value >= D3DBLEND_ZERO && value <= D3DBLEND_INVDESTCOLOR ? static_cast<D3DBLEND>(value) : fallback;
}

CullMode CullOf(DWORD value) {
  if (value == D3DCULL_CW) return CullMode::Clockwise;
  if (value == D3DCULL_CCW) return CullMode::CounterClockwise;
  // Unknown values cull nothing, so no triangle is lost to a bad state.
  return CullMode::None;
}

}  // namespace

PipelineChoices ReadPipelineChoices(const DeviceState& state, bool hasDepthBuffer) {
  PipelineChoices choices;
  choices.cull = CullOf(state.Render(D3DRENDERSTATE_CULLMODE));
  choices.perspective = state.Render(D3DRENDERSTATE_TEXTUREPERSPECTIVE) != FALSE;

  // Without a depth buffer both test and write are off whatever the program set. Turning ZENABLE
  // off stops the writes too, even with ZWRITEENABLE on.
  const bool depthOn = hasDepthBuffer && state.Render(D3DRENDERSTATE_ZENABLE) != D3DZB_FALSE;
  choices.depthTest = depthOn;
  choices.depthWrite = depthOn && state.Render(D3DRENDERSTATE_ZWRITEENABLE) != FALSE;
  const DWORD compare = state.Render(D3DRENDERSTATE_ZFUNC);
  choices.depthCompare = compare >= D3DCMP_NEVER && compare <= D3DCMP_ALWAYS ? static_cast<D3DCMPFUNC>(compare)
                                                                             : D3DCMP_LESSEQUAL;

  CombineState& combine = choices.combine;
  combine.colourOp = OperationOf(state.Stage0(D3DTSS_COLOROP));
  combine.colourArg1 = ArgumentOf(state.Stage0(D3DTSS_COLORARG1));
  combine.colourArg2 = ArgumentOf(state.Stage0(D3DTSS_COLORARG2));
  combine.alphaOp = OperationOf(state.Stage0(D3DTSS_ALPHAOP));
  combine.alphaArg1 = ArgumentOf(state.Stage0(D3DTSS_ALPHAARG1));
  combine.alphaArg2 = ArgumentOf(state.Stage0(D3DTSS_ALPHAARG2));
  combine.addSpecular = state.Render(D3DRENDERSTATE_SPECULARENABLE) != FALSE;
  // Colour and alpha are checked separately: a texture that feeds only the alpha still counts as
  // used.
  choices.textureUsed = UsesTexture(combine.colourOp, combine.colourArg1, combine.colourArg2) ||
                        UsesTexture(combine.alphaOp, combine.alphaArg1, combine.alphaArg2);
  choices.bilinearMinify = state.Stage0(D3DTSS_MINFILTER) == D3DTFN_LINEAR;
  choices.bilinearMagnify = state.Stage0(D3DTSS_MAGFILTER) == D3DTFG_LINEAR;

  choices.blend = state.Render(D3DRENDERSTATE_ALPHABLENDENABLE) != FALSE;
  // The fallbacks one and zero together replace the target, the same picture as without blending.
  choices.source = BlendOf(state.Render(D3DRENDERSTATE_SRCBLEND), D3DBLEND_ONE);
  choices.destination = BlendOf(state.Render(D3DRENDERSTATE_DESTBLEND), D3DBLEND_ZERO);
  choices.dither = state.Render(D3DRENDERSTATE_DITHERENABLE) != FALSE;
  return choices;
}
