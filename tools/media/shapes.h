#pragma once
// Distances to simple shapes, for drawing crisp anti-aliased figures.

#include <cmath>
#include <vector>

namespace media {

struct Point {
  double x, y;
};

// Distance from p to the segment a-b, and where along it (0 at a, 1 at b) the nearest point lies.
inline double SegmentDistance(Point p, Point a, Point b, double* along = nullptr) {
  const double bx = b.x - a.x, by = b.y - a.y;
  const double len2 = bx * bx + by * by;
  double t = len2 > 0 ? ((p.x - a.x) * bx + (p.y - a.y) * by) / len2 : 0.0;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  if (along) *along = t;
  const double dx = p.x - a.x - t * bx, dy = p.y - a.y - t * by;
  return std::sqrt(dx * dx + dy * dy);
}

// Distance to a polyline and the position along it (0 at the first point, 1 at the last).
inline double PolylineDistance(Point p, const std::vector<Point>& line, double* along = nullptr) {
  double best = 1e9, bestAlong = 0;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    double t = 0;
    const double d = SegmentDistance(p, line[i], line[i + 1], &t);
    if (d < best) {
      best = d;
      bestAlong = (double(i) + t) / double(line.size() - 1);
    }
  }
  if (along) *along = bestAlong;
  return best;
}

// Points of a quadratic Bezier curve, for horns and other tapering shapes.
inline std::vector<Point> Bezier(Point a, Point control, Point b, int steps) {
  std::vector<Point> points;
  for (int i = 0; i <= steps; ++i) {
    const double t = double(i) / steps, s = 1 - t;
    points.push_back({s * s * a.x + 2 * s * t * control.x + t * t * b.x, s * s * a.y + 2 * s * t * control.y + t * t * b.y});
  }
  return points;
}

}  // namespace media
