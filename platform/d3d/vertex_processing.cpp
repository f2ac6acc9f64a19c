/*
 * Prepares vertices for rasterizing along two paths. Mesh vertices are transformed, optionally lit
 * and given an outcode, and those with outcode zero are also projected to the screen; vertices
 * that arrive in screen coordinates are only checked and unpacked. PrepareVertexSetup must fill a
 * VertexSetup before the mesh path runs, because the per-vertex code reads matrices, lights and
 * viewport factors from it rather than from the device state. Vectors are rows multiplied from the
 * left, which fixes the order of the matrix products and the indexing throughout.
 */
#include "platform/d3d/vertex_processing.h"

#include <algorithm>
#include <cmath>

namespace {

// With row vectors the product applies a first, then b.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX product;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.At(i, k) * b.At(k, j);
      product.At(i, j) = sum;
    }
  return product;
}

// Cofactors of the upper 3 × 3 of m, and its determinant.
float Cofactors(const D3DMATRIX& m, float cofactor[3][3]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Taking the next two rows and columns cyclically builds the cofactor's sign into the order
      // of the products, so no separate sign factor is needed. For i = 0, j = 1 this gives
      // m[1][2]·m[2][0] − m[1][0]·m[2][2], already the negated minor.
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      cofactor[i][j] = m.At(i1, j1) * m.At(i2, j2) - m.At(i1, j2) * m.At(i2, j1);
    }
  return m._11 * cofactor[0][0] + m._12 * cofactor[0][1] + m._13 * cofactor[0][2];
}

D3DCOLORVALUE Times(const D3DCOLORVALUE& a, const D3DCOLORVALUE& b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// NaN fails the first comparison and so becomes 0.
float Clamp01(float value) { return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; }

bool Finite(float value) { return std::isfinite(value); }

// Writes three consecutive floats in the order red, green, blue, so callers passing the address of
// a varying rely on those three indices being adjacent. 0x00FF8000 gives 255, 128, 0; the top byte
// is ignored.
void UnpackColour(D3DCOLOR colour, float* red) {
  red[0] = static_cast<float>((colour >> 16) & 0xFF);
  red[1] = static_cast<float>((colour >> 8) & 0xFF);
  red[2] = static_cast<float>(colour & 0xFF);
}

// Position and normal are in world space, as are the lights and the eye. Only the colour and
// specular varyings are written; the texture coordinates are left alone.
void LightVertex(const VertexSetup& setup, const D3DVECTOR& position, D3DVECTOR normal, float* varyings) {
  if (setup.normalize) {
    const float lengthSquared = normal.x * normal.x + normal.y * normal.y + normal.z * normal.z;
    // A zero normal stays zero: facing is then 0 for each light, leaving just the base colour and
    // the lights' ambient parts.
    if (lengthSquared > 0.0f) {
      const float scale = 1.0f / std::sqrt(lengthSquared);
      normal = D3DVECTOR(normal.x * scale, normal.y * scale, normal.z * scale);
    }
  }
  float r = setup.baseColour.r, g = setup.baseColour.g, b = setup.baseColour.b;
  float sr = 0.0f, sg = 0.0f, sb = 0.0f;
  for (int i = 0; i < setup.lightCount; ++i) {
    const PointLight& light = setup.lights[i];
    // For a directional light, position already holds the unit vector towards the light, so the
    // distance work below is skipped and attenuation stays 1.
    D3DVECTOR toLight = light.position;
    float attenuation = 1.0f;
    if (!light.directional) {
      toLight = D3DVECTOR(light.position.x - position.x, light.position.y - position.y, light.position.z - position.z);
      const float distance = std::sqrt(toLight.x * toLight.x + toLight.y * toLight.y + toLight.z * toLight.z);
      // Beyond its range a light adds nothing, not even its ambient part.
      if (distance > light.range) continue;
      const float denominator =
          light.attenuation0 + light.attenuation1 * distance + light.attenuation2 * distance * distance;
      // With attenuation1 = 0.5 and the other factors 0, a distance of 4 gives a denominator of 2
      // and an attenuation of 0.5. If all three factors are 0 the light is left unattenuated
      // instead of dividing by zero.
      attenuation = denominator > 0.0f ? 1.0f / denominator : 1.0f;
      if (distance > 0.0f) {
        const float scale = 1.0f / distance;
        toLight = D3DVECTOR(toLight.x * scale, toLight.y * scale, toLight.z * scale);
      }
    }
    r += light.ambient.r * attenuation;
    g += light.ambient.g * attenuation;
    b += light.ambient.b * attenuation;
    const float facing = normal.x * toLight.x + normal.y * toLight.y + normal.z * toLight.z;
    // A surface facing away keeps the ambient part added above but gets neither diffuse nor
    // specular.
    if (facing <= 0.0f) continue;
    const float diffuse = facing * attenuation;
    r += light.diffuse.r * diffuse;
    g += light.diffuse.g * diffuse;
    b += light.diffuse.b * diffuse;
    if (setup.specular) {
      D3DVECTOR half(setup.eye.x - position.x, setup.eye.y - position.y, setup.eye.z - position.z);
      const float viewLength = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z);
      if (viewLength > 0.0f) half = D3DVECTOR(half.x / viewLength, half.y / viewLength, half.z / viewLength);
      // Both terms are of unit length here, so their sum bisects the angle between the view and
      // light directions. It vanishes when they are opposite, hence the test on halfLength.
      half = D3DVECTOR(half.x + toLight.x, half.y + toLight.y, half.z + toLight.z);
      const float halfLength = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z);
      const float cosine = halfLength > 0.0f
                               ? (normal.x * half.x + normal.y * half.y + normal.z * half.z) / halfLength
                               : 0.0f;
      if (cosine > 0.0f) {
        const float highlight = std::pow(cosine, setup.power) * attenuation;
        sr += light.specular.r * highlight;
        sg += light.specular.g * highlight;
        sb += light.specular.b * highlight;
      }
    }
  }
  // Clamping waits until all lights are summed: contributions of 0.7 and 0.6 make 1.3, which
  // becomes 255.
  varyings[kRed] = Clamp01(r) * 255.0f;
  varyings[kGreen] = Clamp01(g) * 255.0f;
  varyings[kBlue] = Clamp01(b) * 255.0f;
  // Alpha comes from the material alone; lights do not change it.
  varyings[kAlpha] = Clamp01(setup.alpha) * 255.0f;
  varyings[kSpecularRed] = Clamp01(sr) * 255.0f;
  varyings[kSpecularGreen] = Clamp01(sg) * 255.0f;
  varyings[kSpecularBlue] = Clamp01(sb) * 255.0f;
}

}  // namespace

// Does once the work that is the same for each vertex. The results reflect the state at the time
// of the call, so it must run again after a change to the matrices, material, lights, viewport or
// render states read here.
void PrepareVertexSetup(const DeviceState& state, VertexSetup* setup) {
  setup->world = state.world;
  setup->worldViewProjection = Multiply(Multiply(state.world, state.view), state.projection);

  float cofactor[3][3];
  const float determinant = Cofactors(state.world, cofactor);
  // Normals go through the inverse transpose, which is the cofactor matrix over the determinant.
  const float scale = std::fabs(determinant) > 1e-20f ? 1.0f / determinant : 1.0f;
  // A uniform world scale of 2 has diagonal cofactors of 4 and a determinant of 8, so normals are
  // halved and regain unit length only if normalize is on. A nearly singular matrix uses its
  // cofactors unscaled.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) setup->normalMatrix[i][j] = cofactor[i][j] * scale;

  setup->lighting = state.Render(D3DRENDERSTATE_LIGHTING) != FALSE;
  setup->normalize = state.Render(D3DRENDERSTATE_NORMALIZENORMALS) != FALSE;
  // With a power of 0, pow would return 1 for any positive cosine and spread the highlight over
  // the whole lit side.
  setup->specular = state.Render(D3DRENDERSTATE_SPECULARENABLE) != FALSE && state.material.dvPower > 0.0f;
  const D3DMATERIAL7& material = state.material;
  const DWORD ambient = state.Render(D3DRENDERSTATE_AMBIENT);
  const D3DCOLORVALUE ambientLight{((ambient >> 16) & 0xFF) / 255.0f, ((ambient >> 8) & 0xFF) / 255.0f,
                                   (ambient & 0xFF) / 255.0f, 1.0f};
  const D3DCOLORVALUE lit = Times(material.dcvAmbient, ambientLight);
  setup->baseColour = {material.dcvEmissive.r + lit.r, material.dcvEmissive.g + lit.g, material.dcvEmissive.b + lit.b,
                       1.0f};
  setup->alpha = material.dcvDiffuse.a;
  setup->power = material.dvPower;

  // The eye sits where the view matrix maps the origin: e = -t × R⁻¹.
  float viewCofactor[3][3];
  const float viewDeterminant = Cofactors(state.view, viewCofactor);
  setup->eye = D3DVECTOR(0.0f, 0.0f, 0.0f);
  if (std::fabs(viewDeterminant) > 1e-20f) {
    const float t[3] = {state.view._41, state.view._42, state.view._43};
    float eye[3];
    // The inverse is the transposed cofactor matrix over the determinant, which is why j selects
    // the row. An unrotated view with _43 = 5 puts the eye at z = −5. A nearly singular view
    // leaves the eye at the origin.
    for (int j = 0; j < 3; ++j)
      eye[j] = -(t[0] * viewCofactor[j][0] + t[1] * viewCofactor[j][1] + t[2] * viewCofactor[j][2]) / viewDeterminant;
    setup->eye = D3DVECTOR(eye[0], eye[1], eye[2]);
  }

  setup->lightCount = 0;
  for (DWORD i = 0; i < kMaxLights; ++i) {
    if (!state.lightEnabled[i]) continue;
    const D3DLIGHT7& light = state.lights[i];
    // Enabled lights are packed to the front, so positions in this array need not match the
    // device's light indices.
    PointLight& out = setup->lights[setup->lightCount++];
    out.directional = light.dltType == D3DLIGHT_DIRECTIONAL;
    if (out.directional) {
      // The direction is reversed and normalized here because LightVertex uses it as it stands. A
      // zero direction stays zero, and such a light adds only ambient.
      const D3DVECTOR d = light.dvDirection;
      const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      out.position = length > 0.0f ? D3DVECTOR(-d.x / length, -d.y / length, -d.z / length) : D3DVECTOR(0, 0, 0);
    } else {
      out.position = light.dvPosition;
    }
    // Multiplying the material in now means LightVertex needs no material colours.
    out.diffuse = Times(light.dcvDiffuse, material.dcvDiffuse);
    out.specular = Times(light.dcvSpecular, material.dcvSpecular);
    out.ambient = Times(light.dcvAmbient, material.dcvAmbient);
    out.range = light.dvRange > 0.0f ? light.dvRange : 0.0f;
    out.attenuation0 = light.dvAttenuation0;
    out.attenuation1 = light.dvAttenuation1;
    out.attenuation2 = light.dvAttenuation2;
  }

  const D3DVIEWPORT7& viewport = state.viewport;
  ViewportMapping& mapping = setup->viewport;
  mapping.halfWidth = static_cast<float>(viewport.dwWidth) * 0.5f;
  mapping.halfHeight = static_cast<float>(viewport.dwHeight) * 0.5f;
  mapping.centreX = static_cast<float>(viewport.dwX) + mapping.halfWidth;
  mapping.centreY = static_cast<float>(viewport.dwY) + mapping.halfHeight;
  mapping.minZ = viewport.dvMinZ;
  mapping.depthRange = viewport.dvMaxZ - viewport.dvMinZ;
  // The guard factors are limits on x/w and y/w: a vertex at x/w = guardX lands kGuardBandPixels
  // from the viewport centre. The lower bound of 1 avoids dividing by zero for an empty viewport.
  mapping.guardX = kGuardBandPixels / std::max(mapping.halfWidth, 1.0f);
  mapping.guardY = kGuardBandPixels / std::max(mapping.halfHeight, 1.0f);
}

std::uint32_t ComputeOutcode(const ClipVertex& v, const ViewportMapping& viewport) {
  // This must come first: comparisons with NaN are false, so such a vertex could otherwise end up
  // with code 0.
  if (!(Finite(v.x) && Finite(v.y) && Finite(v.z) && Finite(v.w))) return kInvalidVertex;
  constexpr float kSmallestW = 1e-6f;
  std::uint32_t code = 0;
  if (v.z < 0.0f) code |= kOutsideNear;
  if (v.z > v.w) code |= kOutsideFar;
  // Catches the all-zero vertex, which passes the other tests, and bounds 1/w for ProjectToScreen.
  if (v.w < kSmallestW) code |= kOutsideW;
  // The side limits are those of the guard band, so a vertex outside the viewport can still have
  // code 0. Comparing against multiples of w avoids a division before w is known to be usable.
  if (v.x < -viewport.guardX * v.w) code |= kOutsideLeft;
  if (v.x > viewport.guardX * v.w) code |= kOutsideRight;
  if (v.y < -viewport.guardY * v.w) code |= kOutsideBottom;
  if (v.y > viewport.guardY * v.w) code |= kOutsideTop;
  return code;
}

// Expects a vertex whose outcode is 0, since it divides by w unchecked. Screen y grows downwards,
// hence the subtraction: in a 640 × 480 viewport at the origin, x/w = y/w = 0.5 maps to (480,
// 120).
void ProjectToScreen(const ClipVertex& v, const ViewportMapping& viewport, RasterVertex* screen) {
  const float rhw = 1.0f / v.w;
  screen->x = viewport.centreX + v.x * rhw * viewport.halfWidth;
  screen->y = viewport.centreY - v.y * rhw * viewport.halfHeight;
  screen->z = viewport.minZ + Clamp01(v.z * rhw) * viewport.depthRange;
  screen->rhw = rhw;
  // The varyings are copied without being multiplied by rhw.
  std::copy(v.varyings, v.varyings + kVaryingCount, screen->varyings);
}

void ProcessMeshVertices(const VertexSetup& setup, const MeshVertex* vertices, int count, ClipVertex* clip,
                         RasterVertex* screen) {
  const D3DMATRIX& m = setup.worldViewProjection;
  const D3DMATRIX& w = setup.world;
  const auto& n = setup.normalMatrix;
  // Starts at the index ProcessMeshVertexGroups returns, so this loop handles just the vertices
  // left over. Both paths must agree in their results, or neighbouring vertices would differ by
  // their place in the array.
  for (int i = ProcessMeshVertexGroups(setup, vertices, count, clip, screen); i < count; ++i) {
    const MeshVertex& in = vertices[i];
    ClipVertex& out = clip[i];
    out.x = in.x * m._11 + in.y * m._21 + in.z * m._31 + m._41;
    out.y = in.x * m._12 + in.y * m._22 + in.z * m._32 + m._42;
    out.z = in.x * m._13 + in.y * m._23 + in.z * m._33 + m._43;
    out.w = in.x * m._14 + in.y * m._24 + in.z * m._34 + m._44;
    out.varyings[kU] = in.tu;
    out.varyings[kV] = in.tv;
    if (setup.lighting) {
      const D3DVECTOR position(in.x * w._11 + in.y * w._21 + in.z * w._31 + w._41,
                               in.x * w._12 + in.y * w._22 + in.z * w._32 + w._42,
                               in.x * w._13 + in.y * w._23 + in.z * w._33 + w._43);
      const D3DVECTOR normal(in.nx * n[0][0] + in.ny * n[1][0] + in.nz * n[2][0],
                             in.nx * n[0][1] + in.ny * n[1][1] + in.nz * n[2][1],
                             in.nx * n[0][2] + in.ny * n[1][2] + in.nz * n[2][2]);
      LightVertex(setup, position, normal, out.varyings);
    } else {
      out.varyings[kRed] = out.varyings[kGreen] = out.varyings[kBlue] = out.varyings[kAlpha] = 255.0f;
      out.varyings[kSpecularRed] = out.varyings[kSpecularGreen] = out.varyings[kSpecularBlue] = 0.0f;
    }
    // One bad texture coordinate resets both, but the vertex stays usable because the outcode
    // looks only at its position.
    if (!(Finite(in.tu) && Finite(in.tv))) out.varyings[kU] = out.varyings[kV] = 0.0f;
    out.outcode = ComputeOutcode(out, setup.viewport);
    // For other outcodes screen[i] is not written here, so readers must check the outcode first.
    if (out.outcode == 0) ProjectToScreen(out, setup.viewport, &screen[i]);
  }
}

// Each output is filled in even for a rejected vertex, so outcodes decides whether it may be used.
void ProcessScreenVertices(const ScreenVertex* vertices, int count, RasterVertex* screen, std::uint32_t* outcodes) {
  for (int i = 0; i < count; ++i) {
    const ScreenVertex& in = vertices[i];
    RasterVertex& out = screen[i];
    // Written so that NaN fails: a NaN or infinite x or y is not within the limit, and rhw must be
    // positive as well as finite.
    const bool usable = std::fabs(in.x) <= kLargestScreenCoordinate && std::fabs(in.y) <= kLargestScreenCoordinate &&
                        Finite(in.z) && in.rhw > 0.0f && Finite(in.rhw);
    outcodes[i] = usable ? 0 : kInvalidVertex;
    out.x = in.x;
    out.y = in.y;
    // Depth is clamped but not mapped through the viewport's depth range.
    out.z = Clamp01(in.z);
    out.rhw = in.rhw;
    out.varyings[kU] = Finite(in.tu) ? in.tu : 0.0f;
    out.varyings[kV] = Finite(in.tv) ? in.tv : 0.0f;
    UnpackColour(in.diffuse, &out.varyings[kRed]);
    out.varyings[kAlpha] = static_cast<float>(in.diffuse >> 24);
    UnpackColour(in.specular, &out.varyings[kSpecularRed]);
  }
}
