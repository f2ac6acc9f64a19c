// "Devil1": the picture cut into shards, in the plane z = 0, about 1024 x 768. Each shard has
// its own corners and is drawn shrunk a little, so thin gaps run between them.
#include <algorithm>
#include <numeric>

#include "tools/geometry/det_math.h"
#include "tools/geometry/random.h"
#include "tools/geometry/shapes.h"

namespace geometry {

namespace {

constexpr int kColumns = 16, kRows = 12;
constexpr double kCell = 64, kGap = 3;
constexpr int kShardCells = 151, kSplitCells = 79;  // plus the medallion's 2 x 2 block

Uv PictureUv(Vec p) { return {(p.x + 512.0) / 1024.0, (384.0 - p.y) / 768.0}; }

void Shard(Mesh& mesh, std::vector<Vec> corners) {
  Vec centre;
  for (const Vec& c : corners) centre = centre + c;
  centre = centre * (1.0 / corners.size());
  std::vector<std::uint32_t> ids;
  for (const Vec& c : corners) {
    const Vec p = c + Normalized(centre - c) * kGap;
    ids.push_back(mesh.AddVertex(p, {0, 0, -1}, PictureUv(p)));
  }
  if (ids.size() == 4) {
    mesh.AddFacing({ids[0], ids[1], ids[2]}, {0, 0, -1});
    mesh.AddFacing({ids[0], ids[2], ids[3]}, {0, 0, -1});
  } else {
    mesh.AddFacing(ids, {0, 0, -1});
  }
}

}  // namespace

Mesh BuildDevilMosaic() {
  Mesh mesh;
  Random random(0xDE7111);
  // Jittered lattice points shared by neighbouring shards; the outline stays straight.
  std::vector<Vec> lattice;
  for (int r = 0; r <= kRows; ++r)
    for (int c = 0; c <= kColumns; ++c) {
      const bool border = r == 0 || c == 0 || r == kRows || c == kColumns;
      lattice.push_back({-512 + c * kCell + (border ? 0 : random.Range(-14, 14)),
                         -384 + r * kCell + (border ? 0 : random.Range(-14, 14)), 0});
    }
  auto point = [&](int r, int c) { return lattice[static_cast<std::size_t>(r * (kColumns + 1) + c)]; };

  // Cells in order of a rounded-rectangle distance from the middle; the nearest ones are kept.
  auto medallion = [](int r, int c) { return (r == 5 || r == 6) && (c == 7 || c == 8); };
  std::vector<int> cells;
  for (int i = 0; i < kRows * kColumns; ++i)
    if (!medallion(i / kColumns, i % kColumns)) cells.push_back(i);
  auto distance = [](int i) {
    const double x = ((i % kColumns) + 0.5 - kColumns / 2.0) / (kColumns / 2.0);
    const double y = ((i / kColumns) + 0.5 - kRows / 2.0) / (kRows / 2.0);
    return x * x * x * x + y * y * y * y;
  };
  std::stable_sort(cells.begin(), cells.end(), [&](int a, int b) { return distance(a) < distance(b); });
  cells.resize(kShardCells);
  std::sort(cells.begin(), cells.end());

  std::vector<int> order(cells.size());
  std::iota(order.begin(), order.end(), 0);
  for (std::size_t i = order.size() - 1; i > 0; --i) std::swap(order[i], order[static_cast<std::size_t>(random.Next() % (i + 1))]);
  std::vector<bool> split(cells.size(), false);
  for (int i = 0; i < kSplitCells; ++i) split[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] = true;

  for (std::size_t k = 0; k < cells.size(); ++k) {
    const int r = cells[k] / kColumns, c = cells[k] % kColumns;
    const Vec a = point(r, c), b = point(r, c + 1), cc = point(r + 1, c + 1), d = point(r + 1, c);
    if (!split[k]) {
      Shard(mesh, {a, b, cc, d});
    } else if ((r + c) % 2 == 0) {
      Shard(mesh, {a, b, cc});
      Shard(mesh, {a, cc, d});
    } else {
      Shard(mesh, {a, b, d});
      Shard(mesh, {b, cc, d});
    }
  }

  // The medallion in the middle: a hexagon fanned from its centre.
  const auto centre = mesh.AddVertex({0, 0, 0}, {0, 0, -1}, PictureUv({0, 0, 0}));
  std::vector<std::uint32_t> rim;
  for (int i = 0; i < 6; ++i) {
    double s, c;
    SinCos(kPi / 3 * i + kPi / 6, s, c);
    const Vec p{c * 58, s * 58, 0};
    rim.push_back(mesh.AddVertex(p, {0, 0, -1}, PictureUv(p)));
  }
  for (int i = 0; i < 6; ++i) mesh.AddFacing({centre, rim[static_cast<std::size_t>(i)], rim[static_cast<std::size_t>((i + 1) % 6)]}, {0, 0, -1});

  Material m;
  m.texture = "devil1.bmp";
  mesh.materials.push_back(m);
  return mesh;
}

}  // namespace geometry
