// "Henge1": a ruined circle of sarsens with lintels round a horseshoe of trilithons, bluestones,
// outliers and rubble, on y = 0 round the origin. The opening towards +z is where the camera
// walks out and back in.
#include "tools/geometry/henge.h"

#include <algorithm>
#include <cmath>

#include "tools/geometry/det_math.h"
#include "tools/geometry/random.h"
#include "tools/geometry/shapes.h"

namespace geometry {

namespace {

constexpr double kRingRadius = 100;
constexpr int kRingPositions = 30;
constexpr double kDegree = kPi / 180;
constexpr std::uint64_t kFirstStoneSeed = 300;  // of the weathering, one more for each stone

Vec AxisX(double yaw) { return {Cos(yaw), 0, -Sin(yaw)}; }
Vec AxisZ(double yaw) { return {Sin(yaw), 0, Cos(yaw)}; }
Vec OnCircle(double radius, double angle) { return {radius * Sin(angle), 0, radius * Cos(angle)}; }

HengeStone Upright(Vec foot, double yaw, double width, double height, double depth, int across, int up) {
  HengeStone s;
  s.centre = foot + Vec{0, height / 2, 0};
  s.half = {width / 2, height / 2, depth / 2};
  s.yaw = yaw;
  s.segments[0] = across;
  s.segments[1] = up;
  s.segments[2] = 1;
  return s;
}

HengeStone Lintel(Vec middle, double yaw, double length, double bottom, double height, double depth, int along) {
  HengeStone s;
  s.centre = middle + Vec{0, bottom + height / 2, 0};
  s.half = {length / 2, height / 2, depth / 2};
  s.yaw = yaw;
  s.segments[0] = along;
  s.withBottom = true;
  return s;
}

constexpr long long kVertices = 4911, kTriangles = 4102;

struct Counts {
  long long vertices = 0, triangles = 0;
};

// A block has five faces (six with its bottom), each a grid of its own vertices.
Counts StoneCounts(const HengeStone& s) {
  const int x = s.segments[0], y = s.segments[1], z = s.segments[2];
  auto grid = [](int a, int b) { return Counts{(a + 1LL) * (b + 1LL), 2LL * a * b}; };
  Counts c;
  for (const Counts& f : {grid(x, y), grid(x, y), grid(z, y), grid(z, y), grid(x, z)}) {
    c.vertices += f.vertices;
    c.triangles += f.triangles;
  }
  if (s.withBottom) {
    c.vertices += grid(x, z).vertices;
    c.triangles += grid(x, z).triangles;
  }
  return c;
}

// Rubble rocks of k sides add k + 1 vertices and k triangles, so the stones must leave room
// for as many rocks as vertices exceed triangles, at three triangles or more each.
struct Rubble {
  long long rocks = 0, triangles = 0;
};
Rubble RubbleFor(const Counts& stones) {
  const long long vertexRoom = kVertices - stones.vertices, triangleRoom = kTriangles - stones.triangles;
  return {vertexRoom - triangleRoom, triangleRoom};
}

// Narrows some sarsens to one step across their faces until the rubble fits, aiming at rocks
// of about six sides.
void BalanceForRubble(std::vector<HengeStone>& stones) {
  std::vector<std::size_t> sarsens;
  Counts total;
  for (std::size_t i = 0; i < stones.size(); ++i) {
    const Counts c = StoneCounts(stones[i]);
    total.vertices += c.vertices;
    total.triangles += c.triangles;
    if (!stones[i].withBottom && stones[i].segments[0] == 2 && stones[i].segments[1] == 5) sarsens.push_back(i);
  }
  std::size_t best = 0;
  double bestScore = 1e300;
  for (std::size_t narrowed = 0; narrowed <= sarsens.size(); ++narrowed) {
    const Counts c{total.vertices - 14LL * static_cast<long long>(narrowed), total.triangles - 22LL * static_cast<long long>(narrowed)};
    const Rubble r = RubbleFor(c);
    if (r.rocks <= 0 || r.triangles < 3 * r.rocks) continue;
    const double score = std::fabs(static_cast<double>(r.triangles) / static_cast<double>(r.rocks) - 6.0);
    if (score < bestScore) bestScore = score, best = narrowed;
  }
  for (std::size_t k = 0; k < best; ++k) {
    HengeStone& s = stones[sarsens[(k * 2) % sarsens.size() + ((k * 2) / sarsens.size())]];
    s.segments[0] = 1;
  }
}

bool RingGap(int i) { return i == 0 || i == 1 || i == 29 || i == 2 || i == 17; }      // missing uprights
bool RingFallen(int i) { return i == 9 || i == 22; }                                  // lying beside their place

}  // namespace

std::vector<HengeStone> HengeStones() {
  std::vector<HengeStone> stones;
  Random random(0x4E4E6E);
  // The sarsen circle: 30 places, a few empty or fallen; lintels join neighbours that stand.
  std::vector<bool> standing(kRingPositions);
  for (int i = 0; i < kRingPositions; ++i) {
    const double angle = i * 2 * kPi / kRingPositions;
    standing[static_cast<std::size_t>(i)] = !RingGap(i) && !RingFallen(i);
    if (standing[static_cast<std::size_t>(i)]) {
      stones.push_back(Upright(OnCircle(kRingRadius, angle), angle + random.Range(-0.04, 0.04), 14, 38, 8, 2, 5));
    } else if (RingFallen(i)) {
      HengeStone s = Upright(OnCircle(kRingRadius + 16, angle), angle + 1.3, 14, 8, 34, 2, 1);
      s.segments[2] = 5;
      s.withBottom = true;
      stones.push_back(s);
    }
  }
  for (int i = 0; i < kRingPositions; ++i) {
    const int next = (i + 1) % kRingPositions;
    if (!standing[static_cast<std::size_t>(i)] || !standing[static_cast<std::size_t>(next)] || i == 13) continue;
    const double mid = (i + 0.5) * 2 * kPi / kRingPositions, half = kPi / kRingPositions;
    stones.push_back(Lintel(OnCircle(kRingRadius * Cos(half), mid), mid, 2 * kRingRadius * Sin(half) + 2, 38, 5, 7, 3));
  }

  // The horseshoe of five trilithons, open towards +z, the tallest at its head.
  const double trilithonAngles[] = {62, 118, 180, 242, 298};
  const double trilithonHeights[] = {40, 43, 47, 43, 40};
  for (int t = 0; t < 5; ++t) {
    const double angle = trilithonAngles[t] * kDegree;
    const Vec centre = OnCircle(50, angle);
    for (int side = -1; side <= 1; side += 2)
      stones.push_back(Upright(centre + AxisX(angle) * (side * 8.5), angle, 12, trilithonHeights[t], 9, 2, 6));
    if (t != 3) stones.push_back(Lintel(centre, angle, 31, trilithonHeights[t], 6, 8, 4));
  }
  // The fallen lintel of the fourth trilithon lies in front of it.
  {
    HengeStone s = Lintel(OnCircle(38, 242 * kDegree), 242 * kDegree + 0.5, 31, 0, 6, 8, 4);
    stones.push_back(s);
  }

  // Bluestones: a circle inside the sarsens and a horseshoe inside the trilithons, kept clear of
  // the camera's side (x > 0) where it walks low.
  for (int i = 0; i < 40; ++i) {
    const double angle = i * 2 * kPi / 40 + 0.05;
    const Vec foot = OnCircle(84, angle);
    if (foot.x > -12 && foot.z > -88 && foot.z < 110 && !(foot.z < -70 && foot.x < 30)) continue;
    stones.push_back(Upright(foot, angle + random.Range(-0.2, 0.2), 6, random.Range(14, 20), 4, 1, 3));
  }
  for (int i = 0; i < 9; ++i) {
    const double angle = (200 + i * 7.5) * kDegree;
    stones.push_back(Upright(OnCircle(33, angle), angle, 5, random.Range(16, 22), 4, 1, 3));
  }
  // Outliers: the heel stone beyond the opening, four station stones, the slaughter stone.
  stones.push_back(Upright({-22, 0, 114}, 0.3, 12, 30, 9, 2, 5));
  for (const Vec foot : {Vec{108, 0, -30}, Vec{-108, 0, 25}, Vec{-40, 0, -116}, Vec{45, 0, 111}})
    stones.push_back(Upright(foot, Atan2(foot.x, foot.z), 6, 16, 4, 1, 3));
  {
    HengeStone s = Upright({-34, 0, 104}, 1.9, 13, 5, 30, 2, 1);
    s.segments[2] = 4;
    s.withBottom = true;
    stones.push_back(s);
  }
  BalanceForRubble(stones);
  return stones;
}

double DistanceToStone(const HengeStone& s, Vec point) {
  const Vec d = point - s.centre;
  const Vec local{Dot(d, AxisX(s.yaw)), d.y, Dot(d, AxisZ(s.yaw))};
  const Vec q{std::fabs(local.x) - s.half.x, std::fabs(local.y) - s.half.y, std::fabs(local.z) - s.half.z};
  const Vec outside{std::max(q.x, 0.0), std::max(q.y, 0.0), std::max(q.z, 0.0)};
  return Length(outside) + std::min(std::max(q.x, std::max(q.y, q.z)), 0.0);
}

namespace {

// Weathering: a displacement that depends only on where a point is, so that the faces of a
// block, which have vertices of their own, still meet along its edges.
Vec Weathered(const HengeStone& s, Vec local, std::uint64_t seed) {
  const double taper = 1.0 - 0.13 * (local.y + s.half.y) / (2 * s.half.y + 1e-9) * (s.withBottom ? 0.0 : 1.0);
  const Vec shaped{local.x * taper, local.y, local.z * taper};
  const Vec world = s.centre + AxisX(s.yaw) * shaped.x + Vec{0, shaped.y, 0} + AxisZ(s.yaw) * shaped.z;
  const double f = 0.11;
  const Vec rough{FractalNoise(world.x * f, world.y * f, world.z * f, 3, seed),
                  FractalNoise(world.x * f + 11, world.y * f, world.z * f, 3, seed + 1),
                  FractalNoise(world.x * f, world.y * f + 23, world.z * f, 3, seed + 2)};
  Vec p = world + rough * 1.6;
  if (p.y < 0.3 && !s.withBottom) p.y = std::max(p.y, 0.0);
  if (local.y <= -s.half.y + 1e-9 && !s.withBottom) p.y = 0;
  return p;
}

void AddStone(Mesh& mesh, const HengeStone& s, std::uint64_t seed) {
  struct Side {
    int u, v, w;    // local axes running across the face, up it, and out of it
    double sign;    // which end of w
  };
  std::vector<Side> sides = {{0, 1, 2, 1}, {0, 1, 2, -1}, {2, 1, 0, 1}, {2, 1, 0, -1}, {0, 2, 1, 1}};
  if (s.withBottom) sides.push_back({0, 2, 1, -1});
  const double half[3] = {s.half.x, s.half.y, s.half.z};
  for (const Side& side : sides) {
    const int nu = s.segments[side.u], nv = s.segments[side.v];
    const auto base = static_cast<std::uint32_t>(mesh.positions.size());
    double outward[3] = {0, 0, 0};
    outward[side.w] = side.sign;
    const Vec out = AxisX(s.yaw) * outward[0] + Vec{0, outward[1], 0} + AxisZ(s.yaw) * outward[2];
    for (int j = 0; j <= nv; ++j) {
      for (int i = 0; i <= nu; ++i) {
        double local[3];
        local[side.u] = -half[side.u] + 2 * half[side.u] * i / nu;
        local[side.v] = -half[side.v] + 2 * half[side.v] * j / nv;
        local[side.w] = side.sign * half[side.w];
        const Vec p = Weathered(s, {local[0], local[1], local[2]}, seed);
        // The texture runs across the face at one repeat per 24 units.
        mesh.AddVertex(p, out, {(local[side.u] + half[side.u]) / 24.0, (half[side.v] - local[side.v]) / 24.0});
      }
    }
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i < nu; ++i) {
        const auto a = base + static_cast<std::uint32_t>(j * (nu + 1) + i);
        const auto b = a + 1, d = a + static_cast<std::uint32_t>(nu + 1), c = d + 1;
        mesh.AddFacing({a, b, c}, out);
        mesh.AddFacing({a, c, d}, out);
      }
  }
}

// A half-buried rock: a low cone of `sides` corners round its peak, without a base.
void AddRock(Mesh& mesh, Vec foot, double radius, int sides, Random& random) {
  const auto peak = mesh.AddVertex(foot + Vec{random.Range(-0.3, 0.3) * radius, radius * random.Range(0.5, 0.9), 0}, {0, 1, 0}, {0.5, 0.5});
  std::vector<std::uint32_t> rim;
  for (int i = 0; i < sides; ++i) {
    double s, c;
    SinCos(2 * kPi * i / sides, s, c);
    const double r = radius * random.Range(0.75, 1.2);
    rim.push_back(mesh.AddVertex(foot + Vec{c * r, 0, s * r}, {0, 1, 0}, {0.5 + 0.5 * c, 0.5 + 0.5 * s}));
  }
  for (int i = 0; i < sides; ++i) mesh.AddFacing({peak, rim[static_cast<std::size_t>(i)], rim[static_cast<std::size_t>((i + 1) % sides)]}, {0, 1, 0});
}

}  // namespace

std::vector<HengeStone> HengeStoneBoxes() {
  std::vector<HengeStone> boxes;
  std::uint64_t seed = kFirstStoneSeed;
  for (const HengeStone& stone : HengeStones()) {
    Mesh built;
    AddStone(built, stone, seed++);
    Vec low{1e300, 1e300, 1e300}, high{-1e300, -1e300, -1e300};
    for (const Vec& p : built.positions) {
      const Vec d = p - stone.centre;
      const Vec local{Dot(d, AxisX(stone.yaw)), d.y, Dot(d, AxisZ(stone.yaw))};
      low = {std::min(low.x, local.x), std::min(low.y, local.y), std::min(low.z, local.z)};
      high = {std::max(high.x, local.x), std::max(high.y, local.y), std::max(high.z, local.z)};
    }
    HengeStone box = stone;
    const Vec middle = (low + high) * 0.5;
    box.centre = stone.centre + AxisX(stone.yaw) * middle.x + Vec{0, middle.y, 0} + AxisZ(stone.yaw) * middle.z;
    box.half = (high - low) * 0.5;
    boxes.push_back(box);
  }
  return boxes;
}

Mesh BuildHenge() {
  Mesh mesh;
  std::uint64_t seed = kFirstStoneSeed;
  for (const HengeStone& stone : HengeStones()) AddStone(mesh, stone, seed++);

  // Rubble fills the count up: rocks of k sides add k + 1 vertices and k triangles.
  const Rubble rubble = RubbleFor({static_cast<long long>(mesh.VertexCount()), static_cast<long long>(mesh.TriangleCount())});
  const long long rocks = rubble.rocks, triangleRoom = rubble.triangles;
  Random random(0x80C45);
  if (rocks > 0 && triangleRoom >= 3 * rocks) {
    for (long long r = 0; r < rocks; ++r) {
      const int sides = static_cast<int>(triangleRoom / rocks + (r < triangleRoom % rocks ? 1 : 0));
      // Along the outside of the ring and in the far half, away from the camera's walk.
      const double angle = random.Range(0, 2 * kPi);
      const double radius = r % 3 == 0 ? random.Range(108, 125) : random.Range(88, 96);
      Vec foot = OnCircle(radius, angle);
      if (foot.x > -5 && foot.z > -80 && foot.z < 112 && radius < 100) foot = foot * -1.0;
      AddRock(mesh, foot, random.Range(1.5, 3.5), sides, random);
    }
  }
  mesh.ComputeSmoothNormals();
  mesh.fileNormalCount = 5146;
  Material stone;
  stone.r = stone.g = stone.b = 0.92;
  stone.power = 4;
  stone.texture = "wall2.bmp";
  mesh.materials.push_back(stone);
  return mesh;
}

}  // namespace geometry
