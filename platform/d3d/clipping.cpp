/*
 * Cuts a clip-space triangle one plane at a time, each pass taking the polygon the last one left.
 * Outcodes computed beforehand settle the easy cases and choose which planes are tested. The
 * passes alternate between the caller's array and a local one, so the result may need copying at
 * the end.
 */
#include "platform/d3d/clipping.h"

#include <utility>

namespace {

// Signed distance to a plane; inside where it is not negative.
float Distance(const ClipVertex& v, std::uint32_t plane, const ViewportMapping& viewport) {
  switch (plane) {
    case kOutsideNear: return v.z;
    case kOutsideFar: return v.w - v.z;
    case kOutsideW: return v.w - 1e-6f;
    case kOutsideLeft: return v.x + viewport.guardX * v.w;
    case kOutsideRight: return viewport.guardX * v.w - v.x;
    case kOutsideBottom: return v.y + viewport.guardY * v.w;
    default: return viewport.guardY * v.w - v.y;
  }
}

// All varyings are blended with the same t as the position, before any division by w, so they stay
// linear along the edge. The outcode is cleared rather than recomputed.
ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t) {
  ClipVertex result;
  result.x = a.x + (b.x - a.x) * t;
  result.y = a.y + (b.y - a.y) * t;
  result.z = a.z + (b.z - a.z) * t;
  result.w = a.w + (b.w - a.w) * t;
  for (int i = 0; i < kVaryingCount; ++i) result.varyings[i] = a.varyings[i] + (b.varyings[i] - a.varyings[i]) * t;
  result.outcode = 0;
  return result;
}

}  // namespace

int ClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ViewportMapping& viewport,
                 ClipVertex out[kMaxClippedVertices]) {
  if ((a.outcode | b.outcode | c.outcode) & kInvalidVertex) return 0;
  // A bit shared by all three corners means the whole triangle lies beyond that one plane.
  if (a.outcode & b.outcode & c.outcode) return 0;

  ClipVertex buffer[kMaxClippedVertices];
  ClipVertex* input = out;
  ClipVertex* output = buffer;
  input[0] = a;
  input[1] = b;
  input[2] = c;
  int count = 3;
  const std::uint32_t planes = a.outcode | b.outcode | c.outcode;
  for (std::uint32_t plane = kOutsideNear; plane <= kOutsideTop; plane <<= 1) {
    if (!(planes & plane)) continue;
    int produced = 0;
    for (int i = 0; i < count; ++i) {
      const ClipVertex& current = input[i];
      const ClipVertex& next = input[(i + 1) % count];
      const float d0 = Distance(current, plane, viewport);
      const float d1 = Distance(next, plane, viewport);
      if (d0 >= 0.0f) output[produced++] = current;
      // The signs differ here, so the divisor cannot be zero: distances 3 and -1 give t = 0.75.
      if ((d0 >= 0.0f) != (d1 >= 0.0f) && produced < kMaxClippedVertices)
        output[produced++] = Lerp(current, next, d0 / (d0 - d1));
    }
    count = produced;
    std::swap(input, output);
    if (count < 3) return 0;
  }
  // After an odd number of passes the polygon is in the local buffer.
  if (input != out)
    for (int i = 0; i < count; ++i) out[i] = input[i];
  return count;
}
