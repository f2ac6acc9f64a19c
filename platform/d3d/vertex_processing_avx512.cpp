// Mesh vertices sixteen at a time with AVX-512, one vertex to a lane, compiled for those
// instructions function by function and used only where the processor reports them. Every value
// is computed with the operations of the one-vertex path in the same order (no fused
// multiply-adds), so that both give the same bits.
#include "platform/d3d/vertex_processing.h"

#include <cstddef>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include <utility>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512dq"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq")
// GCC 12's own AVX-512 headers trip these warnings on their unset pass-through operands.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

// The number of float lanes in a 512-bit register. Transpose also relies on it as the side of a
// square block, and the masks and index tables below are written out for sixteen, so it cannot be
// changed alone.
constexpr int kGroup = 16;

// FieldOf steps through the vertices with a fixed stride of eight floats, so a new member in
// MeshVertex would make it gather the wrong fields.
static_assert(sizeof(MeshVertex) == 8 * sizeof(float), "a mesh vertex is read as eight floats");
// StoreRecords writes these fourteen lanes under the mask 0x3FFF, in the order in which
// ProcessGroup fills its rows.
static_assert(sizeof(ClipVertex) == 14 * sizeof(float) && offsetof(ClipVertex, varyings) == 4 * sizeof(float) &&
                  offsetof(ClipVertex, outcode) == 13 * sizeof(float),
              "a clip vertex is written as fourteen lanes: position, varyings, outcode");
// The mask 0x1FFF stores thirteen lanes. Varyings start at the same offset as in ClipVertex, which
// lets one record serve both structures once its first four lanes are replaced.
static_assert(sizeof(RasterVertex) == 13 * sizeof(float) && offsetof(RasterVertex, varyings) == 4 * sizeof(float),
              "a screen vertex is written as thirteen lanes: position, varyings");

inline __m512 Splat(float value) { return _mm512_set1_ps(value); }

// a·x + b·y + c·z (+ d), summed left to right.
inline __m512 Combine(__m512 x, __m512 y, __m512 z, float a, float b, float c) {
  // Float addition is not associative, so regrouping these sums, or fusing a product into one,
  // could change the last bit of the result.
  return _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(x, Splat(a)), _mm512_mul_ps(y, Splat(b))),
                       _mm512_mul_ps(z, Splat(c)));
}
inline __m512 Combine(__m512 x, __m512 y, __m512 z, float a, float b, float c, float d) {
  // With a matrix column passed as a, b, c, d, this is one component of a row vector times the
  // matrix. The position's fourth component counts as 1, so the translation d is added as it is.
  return _mm512_add_ps(Combine(x, y, z, a, b, c), Splat(d));
}

inline __m512 Dot(__m512 ax, __m512 ay, __m512 az, __m512 bx, __m512 by, __m512 bz) {
  return _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(ax, bx), _mm512_mul_ps(ay, by)), _mm512_mul_ps(az, bz));
}

inline __mmask16 Finite(__m512 value) {
  // Dropping the sign lets one comparison exclude both infinities, and the ordered comparison is
  // false for NaN.
  return _mm512_cmp_ps_mask(_mm512_abs_ps(value), Splat(__builtin_inff()), _CMP_LT_OQ);
}

// value > 0 ? (value < 1 ? value : 1) : 0, NaN to 0: max and min return their second operand
// when the first is NaN.
inline __m512 Clamp01(__m512 value) { return _mm512_min_ps(_mm512_max_ps(value, _mm512_setzero_ps()), Splat(1.0f)); }

// A full division: the processor's approximate reciprocal instructions would give different bits.
inline __m512 Reciprocal(__m512 value) { return _mm512_div_ps(Splat(1.0f), value); }

struct Colours {
  __m512 red, green, blue;
};

// Position and normal are expected in world space. The sum starts at the base colour and gains
// ambient and diffuse light from each light that reaches the vertex. It is returned unclamped, so
// it may exceed 1 until ProcessGroup limits it. Specular light is not computed here, and
// ProcessMeshVertexGroups turns such setups away.
Colours Light(const VertexSetup& setup, __m512 px, __m512 py, __m512 pz, __m512 nx, __m512 ny, __m512 nz) {
  if (setup.normalize) {
    const __m512 lengthSquared = Dot(nx, ny, nz, nx, ny, nz);
    // Lanes with a zero or NaN length fail this test and keep their normal. The reciprocal is
    // still computed for them, but the masked multiplications discard it.
    const __mmask16 scaled = _mm512_cmp_ps_mask(lengthSquared, _mm512_setzero_ps(), _CMP_GT_OQ);
    const __m512 scale = Reciprocal(_mm512_sqrt_ps(lengthSquared));
    nx = _mm512_mask_mul_ps(nx, scaled, nx, scale);
    ny = _mm512_mask_mul_ps(ny, scaled, ny, scale);
    nz = _mm512_mask_mul_ps(nz, scaled, nz, scale);
  }
  Colours sum{Splat(setup.baseColour.r), Splat(setup.baseColour.g), Splat(setup.baseColour.b)};
  // Lanes outside the mask keep their sum untouched, which takes the place of a branch per vertex.
  auto Add = [&](__mmask16 lanes, const D3DCOLORVALUE& colour, __m512 amount) {
    sum.red = _mm512_mask_add_ps(sum.red, lanes, sum.red, _mm512_mul_ps(Splat(colour.r), amount));
    sum.green = _mm512_mask_add_ps(sum.green, lanes, sum.green, _mm512_mul_ps(Splat(colour.g), amount));
    sum.blue = _mm512_mask_add_ps(sum.blue, lanes, sum.blue, _mm512_mul_ps(Splat(colour.b), amount));
  };
  for (int i = 0; i < setup.lightCount; ++i) {
    const PointLight& light = setup.lights[i];
    // For a directional light this already is the direction towards it, used unscaled and with an
    // attenuation of 1.
    __m512 tx = Splat(light.position.x), ty = Splat(light.position.y), tz = Splat(light.position.z);
    __m512 attenuation = Splat(1.0f);
    __mmask16 reached = 0xFFFF;
    if (!light.directional) {
      tx = _mm512_sub_ps(tx, px);
      ty = _mm512_sub_ps(ty, py);
      tz = _mm512_sub_ps(tz, pz);
      const __m512 distance = _mm512_sqrt_ps(Dot(tx, ty, tz, tx, ty, tz));
      // "Not greater than" keeps a vertex exactly at the range, and also one whose distance is
      // NaN. With range 10, distance 10 is reached and 10.5 is not.
      reached = _mm512_cmp_ps_mask(distance, Splat(light.range), _CMP_NGT_UQ);
      const __m512 denominator =
          _mm512_add_ps(_mm512_add_ps(Splat(light.attenuation0), _mm512_mul_ps(Splat(light.attenuation1), distance)),
                        _mm512_mul_ps(_mm512_mul_ps(Splat(light.attenuation2), distance), distance));
      // With coefficients 1, 0 and 0.25 at distance 2 the denominator is 1 + 0 + 0.25·2·2 = 2, so
      // the light counts half. Lanes whose denominator is zero, negative or NaN keep the
      // attenuation of 1.
      attenuation = _mm512_mask_div_ps(attenuation, _mm512_cmp_ps_mask(denominator, _mm512_setzero_ps(), _CMP_GT_OQ),
                                       Splat(1.0f), denominator);
      // A vertex exactly at the light has no direction to it. Its vector stays zero instead of
      // becoming NaN, so with a finite normal it gets the ambient part but no diffuse light.
      const __mmask16 away = _mm512_cmp_ps_mask(distance, _mm512_setzero_ps(), _CMP_GT_OQ);
      const __m512 scale = Reciprocal(distance);
      tx = _mm512_mask_mul_ps(tx, away, tx, scale);
      ty = _mm512_mask_mul_ps(ty, away, ty, scale);
      tz = _mm512_mask_mul_ps(tz, away, tz, scale);
    }
    // Ambient light does not depend on the normal, so surfaces facing away receive it too.
    Add(reached, light.ambient, attenuation);
    const __m512 facing = Dot(nx, ny, nz, tx, ty, tz);
    // Lanes already out of reach stay unset. "Not less or equal" lets NaN through along with
    // positive values; such a sum ends as 0 in Clamp01.
    const __mmask16 lit = _mm512_mask_cmp_ps_mask(reached, facing, _mm512_setzero_ps(), _CMP_NLE_UQ);
    Add(lit, light.diffuse, _mm512_mul_ps(facing, attenuation));
  }
  return sum;
}

// Each failed test adds its bit, and 0 means inside all planes. For x = -9, y = 0, z = 3, w = 2
// and guardX = 4, x is below -8 and z is above w, giving kOutsideLeft | kOutsideFar = 8 + 2 = 10.
__m512i Outcodes(__m512 x, __m512 y, __m512 z, __m512 w, const ViewportMapping& viewport) {
  const __m512 zero = _mm512_setzero_ps();
  __m512i code = _mm512_setzero_si512();
  auto Mark = [&](__mmask16 lanes, std::uint32_t bit) {
    code = _mm512_mask_or_epi32(code, lanes, code, _mm512_set1_epi32(static_cast<int>(bit)));
  };
  // The depth range in clip space is 0 to w, both ends included, because the comparisons are
  // strict.
  Mark(_mm512_cmp_ps_mask(z, zero, _CMP_LT_OQ), kOutsideNear);
  Mark(_mm512_cmp_ps_mask(z, w, _CMP_GT_OQ), kOutsideFar);
  Mark(_mm512_cmp_ps_mask(w, Splat(1e-6f), _CMP_LT_OQ), kOutsideW);
  Mark(_mm512_cmp_ps_mask(x, _mm512_mul_ps(Splat(-viewport.guardX), w), _CMP_LT_OQ), kOutsideLeft);
  Mark(_mm512_cmp_ps_mask(x, _mm512_mul_ps(Splat(viewport.guardX), w), _CMP_GT_OQ), kOutsideRight);
  Mark(_mm512_cmp_ps_mask(y, _mm512_mul_ps(Splat(-viewport.guardY), w), _CMP_LT_OQ), kOutsideBottom);
  Mark(_mm512_cmp_ps_mask(y, _mm512_mul_ps(Splat(viewport.guardY), w), _CMP_GT_OQ), kOutsideTop);
  // Comparisons with NaN are false, so a vertex with NaN in x would otherwise look as if it were
  // inside. Lanes that are not finite get kInvalidVertex alone, without plane bits.
  const __mmask16 finite = Finite(x) & Finite(y) & Finite(z) & Finite(w);
  return _mm512_mask_mov_epi32(_mm512_set1_epi32(static_cast<int>(kInvalidVertex)), finite, code);
}

// These casts only reinterpret the bits. Treating two floats as one double lets the double unpack
// instructions move pairs of floats.
inline __m512d Pairs(__m512 v) { return _mm512_castps_pd(v); }
inline __m512 Floats(__m512d v) { return _mm512_castpd_ps(v); }
// Pairs of lanes 0 and 1 of each four from a and from b, and of lanes 2 and 3.
inline __m512 LowPairs(__m512 a, __m512 b) { return Floats(_mm512_unpacklo_pd(Pairs(a), Pairs(b))); }
inline __m512 HighPairs(__m512 a, __m512 b) { return Floats(_mm512_unpackhi_pd(Pairs(a), Pairs(b))); }

// Rows become columns: lane j of row i goes to lane i of row j.
void Transpose(__m512 rows[kGroup]) {
  // Works in three passes, since unpack instructions do not cross 128-bit lanes: interleave pairs
  // of rows, join them into groups of four rows, then gather the 128-bit pieces of each column.
  __m512 t[kGroup], u[kGroup];
  for (int i = 0; i < kGroup; i += 2) {
    // From rows a and b, each 128-bit lane gets a0 b0 a1 b1 here and a2 b2 a3 b3 in the next step.
    t[i] = _mm512_unpacklo_ps(rows[i], rows[i + 1]);
    t[i + 1] = _mm512_unpackhi_ps(rows[i], rows[i + 1]);
  }
  // u[4g + k], lane j: rows 4g to 4g + 3 of column 4j + k.
  for (int g = 0; g < kGroup; g += 4) {
    u[g] = LowPairs(t[g], t[g + 2]);
    u[g + 1] = HighPairs(t[g], t[g + 2]);
    u[g + 2] = LowPairs(t[g + 1], t[g + 3]);
    u[g + 3] = HighPairs(t[g + 1], t[g + 3]);
  }
  for (int k = 0; k < 4; ++k) {
    // 0x88 takes 128-bit lanes 0 and 2 of each operand, 0xDD lanes 1 and 3. For k = 0, evenLow
    // holds columns 0 and 8 for rows 0 to 7 and oddLow columns 4 and 12; the second round joins
    // them with rows 8 to 15.
    const __m512 evenLow = _mm512_shuffle_f32x4(u[k], u[4 + k], 0x88);
    const __m512 oddLow = _mm512_shuffle_f32x4(u[k], u[4 + k], 0xDD);
    const __m512 evenHigh = _mm512_shuffle_f32x4(u[8 + k], u[12 + k], 0x88);
    const __m512 oddHigh = _mm512_shuffle_f32x4(u[8 + k], u[12 + k], 0xDD);
    rows[k] = _mm512_shuffle_f32x4(evenLow, evenHigh, 0x88);
    rows[8 + k] = _mm512_shuffle_f32x4(evenLow, evenHigh, 0xDD);
    rows[4 + k] = _mm512_shuffle_f32x4(oddLow, oddHigh, 0x88);
    rows[12 + k] = _mm512_shuffle_f32x4(oddLow, oddHigh, 0xDD);
  }
}

// Vertex 4j + k's screen position (x, y, z, rhw) is 128-bit lane j of quads[k]: it replaces the
// clip position at the start of that vertex's record.
template <std::size_t... Vertex>
void StoreRecords(const __m512 records[kGroup], const __m512 quads[4], ClipVertex* clip, RasterVertex* screen,
                  std::index_sequence<Vertex...>) {
  ((_mm512_mask_storeu_ps(clip + Vertex, 0x3FFF, records[Vertex]),
    _mm512_mask_storeu_ps(screen + Vertex, 0x1FFF,
                          _mm512_mask_shuffle_f32x4(records[Vertex], 0x000F, quads[Vertex % 4], quads[Vertex % 4],
                                                    static_cast<int>(Vertex / 4)))),
   ...);
}

// One field (x, y, z, normal, tu, tv) of sixteen vertices.
inline __m512 FieldOf(const MeshVertex* vertices, int field) {
  // Indices count floats, and the scale of 4 turns them into bytes. Field 6 of vertex 2 is float
  // 16 + 6 = 22, at byte 88.
  const __m512i first = _mm512_setr_epi32(0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120);
  return _mm512_i32gather_ps(_mm512_add_epi32(first, _mm512_set1_epi32(field)),
                             reinterpret_cast<const float*>(vertices), 4);
}

// Computes with one register per field, then transposes so that each register holds one vertex
// ready to store. It reads and writes exactly sixteen vertices, so the caller must ensure that
// many remain.
void ProcessGroup(const VertexSetup& setup, const MeshVertex* vertices, ClipVertex* clip, RasterVertex* screen) {
  const __m512 x = FieldOf(vertices, 0), y = FieldOf(vertices, 1), z = FieldOf(vertices, 2);

  const D3DMATRIX& m = setup.worldViewProjection;
  const __m512 clipX = Combine(x, y, z, m._11, m._21, m._31, m._41);
  const __m512 clipY = Combine(x, y, z, m._12, m._22, m._32, m._42);
  const __m512 clipZ = Combine(x, y, z, m._13, m._23, m._33, m._43);
  const __m512 clipW = Combine(x, y, z, m._14, m._24, m._34, m._44);

  __m512 records[kGroup];
  const __m512 white = Splat(255.0f), zero = _mm512_setzero_ps();
  // Without lighting every vertex is opaque white.
  Colours colour{white, white, white};
  __m512 alpha = white;
  if (setup.lighting) {
    const D3DMATRIX& w = setup.world;
    const auto& n = setup.normalMatrix;
    const __m512 normalX = FieldOf(vertices, 3), normalY = FieldOf(vertices, 4), normalZ = FieldOf(vertices, 5);
    // The normal goes through the 3 × 3 matrix without a translation, since it is a direction and
    // not a point.
    colour = Light(setup, Combine(x, y, z, w._11, w._21, w._31, w._41), Combine(x, y, z, w._12, w._22, w._32, w._42),
                   Combine(x, y, z, w._13, w._23, w._33, w._43),
                   Combine(normalX, normalY, normalZ, n[0][0], n[1][0], n[2][0]),
                   Combine(normalX, normalY, normalZ, n[0][1], n[1][1], n[2][1]),
                   Combine(normalX, normalY, normalZ, n[0][2], n[1][2], n[2][2]));
    // Clamping comes after all lights are summed: 1.5 becomes 255 and 0.5 becomes 127.5.
    colour = {_mm512_mul_ps(Clamp01(colour.red), white), _mm512_mul_ps(Clamp01(colour.green), white),
              _mm512_mul_ps(Clamp01(colour.blue), white)};
    alpha = _mm512_mul_ps(Clamp01(Splat(setup.alpha)), white);
  }
  __m512 u = FieldOf(vertices, 6), v = FieldOf(vertices, 7);
  // If either texture coordinate is NaN or infinite, both become 0.
  const __mmask16 mapped = Finite(u) & Finite(v);
  u = _mm512_maskz_mov_ps(mapped, u);
  v = _mm512_maskz_mov_ps(mapped, v);
  const __m512i outcodes = Outcodes(clipX, clipY, clipZ, clipW, setup.viewport);

  // Row order here is member order in ClipVertex, because after Transpose each row's lanes lie
  // side by side in memory.
  records[0] = clipX;
  records[1] = clipY;
  records[2] = clipZ;
  records[3] = clipW;
  records[4 + kU] = u;
  records[4 + kV] = v;
  records[4 + kRed] = colour.red;
  records[4 + kGreen] = colour.green;
  records[4 + kBlue] = colour.blue;
  records[4 + kAlpha] = alpha;
  records[4 + kSpecularRed] = records[4 + kSpecularGreen] = records[4 + kSpecularBlue] = zero;
  // A reinterpretation and not a conversion: the outcode's integer bits must pass through the
  // shuffles unchanged.
  records[13] = _mm512_castsi512_ps(outcodes);
  // Filler to make the block square; the store masks leave these two lanes out.
  records[14] = records[15] = zero;
  Transpose(records);

  // The screen positions, as the one-vertex path projects them; vertices outside are projected
  // too, and never read.
  const ViewportMapping& viewport = setup.viewport;
  const __m512 rhw = Reciprocal(clipW);
  // With clipX = 1, w = 2 and both centre and half width 320, x is 320 + 0.5·320 = 480.
  const __m512 screenX =
      _mm512_add_ps(Splat(viewport.centreX), _mm512_mul_ps(_mm512_mul_ps(clipX, rhw), Splat(viewport.halfWidth)));
  // Subtracted because y points up in clip space and down on the screen.
  const __m512 screenY =
      _mm512_sub_ps(Splat(viewport.centreY), _mm512_mul_ps(_mm512_mul_ps(clipY, rhw), Splat(viewport.halfHeight)));
  // Clamping before scaling keeps depth within the viewport's own range.
  const __m512 screenZ = _mm512_add_ps(Splat(viewport.minZ),
                                       _mm512_mul_ps(Clamp01(_mm512_mul_ps(clipZ, rhw)), Splat(viewport.depthRange)));
  // Transposes the four screen values in the same way, stopping at 128-bit lanes: vertex 6 = 4·1 +
  // 2 ends in lane 1 of quads[2].
  const __m512 xy0 = _mm512_unpacklo_ps(screenX, screenY), xy1 = _mm512_unpackhi_ps(screenX, screenY);
  const __m512 zw0 = _mm512_unpacklo_ps(screenZ, rhw), zw1 = _mm512_unpackhi_ps(screenZ, rhw);
  const __m512 quads[4] = {LowPairs(xy0, zw0), HighPairs(xy0, zw0), LowPairs(xy1, zw1), HighPairs(xy1, zw1)};
  StoreRecords(records, quads, clip, screen, std::make_index_sequence<kGroup>());
}

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

// Only whole groups are taken: for a count of 40 it returns 32, and the caller has to process the
// last 8 itself. Below 16 it returns 0.
int ProcessMeshVertexGroups(const VertexSetup& setup, const MeshVertex* vertices, int count, ClipVertex* clip,
                            RasterVertex* screen) {
  // The processor is asked once. This function stands after the target options are popped, so it
  // can run where AVX-512 is absent.
  static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
  // Specular highlights need a power function: they stay with the one-vertex path.
  if (!supported || (setup.lighting && setup.specular)) return 0;
  int done = 0;
  for (; done + kGroup <= count; done += kGroup) ProcessGroup(setup, vertices + done, clip + done, screen + done);
  return done;
}

#else

// Returning 0 leaves every vertex to the caller, as on a processor without the instructions.
int ProcessMeshVertexGroups(const VertexSetup&, const MeshVertex*, int, ClipVertex*, RasterVertex*) { return 0; }

#endif
