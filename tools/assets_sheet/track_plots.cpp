/*
 * Samples camera splines over time, tests them for views that break down, and plots them in three
 * side-by-side projections. PlotCameraPath turns the eye and target tracks into world points,
 * takes bounds over these and the scenery, and derives one PanelMap per view, through which the
 * drawing helpers convert to pixels. CheckCameraPath draws nothing; its messages reach the plot as
 * an argument and become the footer. Within a panel the drawing order is the layering, so later
 * calls cover earlier ones.
 */
#include "tools/assets_sheet/track_plots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/assets_sheet/vector_math.h"

namespace sheet {

namespace {

constexpr int kPanel = 540, kMargin = 20, kHeader = 86, kFooter = 30;
constexpr int kSamples = 2000;
constexpr int kSightLines = 60;
constexpr std::uint32_t kBackground = Colour(24, 26, 31);
constexpr std::uint32_t kPanelColour = Colour(14, 15, 19);
constexpr std::uint32_t kInk = Colour(225, 228, 235);
constexpr std::uint32_t kDim = Colour(140, 146, 158);
constexpr std::uint32_t kGrid = Colour(40, 44, 52);
constexpr std::uint32_t kAxis = Colour(75, 82, 96);
constexpr std::uint32_t kScenery = Colour(58, 62, 72);
constexpr std::uint32_t kEye = Colour(255, 160, 60);
constexpr std::uint32_t kTarget = Colour(80, 200, 255);
constexpr std::uint32_t kUp = Colour(120, 220, 120);
constexpr std::uint32_t kSight = Colour(200, 200, 210);
constexpr std::uint32_t kWarning = Colour(255, 110, 100);

struct Projection {
  const char* title;
  int horizontal, vertical;  // 0 = x, 1 = y, 2 = z
};
constexpr Projection kViews[3] = {
    {"top: x across, z up the page", 0, 2},
    {"side: z across, y up", 2, 1},
    {"front: x across, y up", 0, 1},
};

// An axis other than 0 or 1 yields z, so the indices in kViews must stay within 0 to 2.
float Component(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Gives count + 1 points at equal steps of time, not of distance, so fast stretches have longer
// segments. Fewer than two keys, or a duration that is not above zero (NaN included), gives an
// empty list.
std::vector<Vec3> Sample(const CameraSpline& spline, float duration, int count) {
  std::vector<Vec3> points;
  if (spline.count < 2 || !(duration > 0.0f)) return points;
  for (int i = 0; i <= count; ++i) {
    Vec3 p;
    // The loop's last instant is the first again; stop just short so the curve closes by itself.
    EvaluateSpline(spline, duration * static_cast<float>(i) / static_cast<float>(count) * 0.99999f, p);
    points.push_back(p);
  }
  return points;
}

// An unusable track yields the origin, so the plot can ask for a point without testing each track
// first. CheckCameraPath has to rule such tracks out itself, or it would measure against that
// made-up point.
Vec3 At(const CameraSpline& spline, float t) {
  Vec3 p(0.0f, 0.0f, 0.0f);
  if (spline.count >= 2 && spline.duration > 0.0f) EvaluateSpline(spline, t, p);
  return p;
}

// The format must hold exactly one conversion for a double; text beyond 63 characters is cut off.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string TrackLine(const char* kind, int number, const CameraSpline& spline) {
  return std::string(kind) + std::to_string(number) + ": " + std::to_string(spline.count) + " keys, loop " +
         Format("%.3f", spline.duration);
}

// One panel's mapping from two world axes to pixels, with the same scale on both.
struct PanelMap {
  int left, top;
  float centreH, centreV, scale;
  // The centre lands on the middle of the panel, 270 pixels from its edge. Y subtracts because
  // pixel rows count downwards while world values grow up the page.
  float X(float h) const { return left + kPanel * 0.5f + (h - centreH) * scale; }
  float Y(float v) const { return top + kPanel * 0.5f - (v - centreV) * scale; }
};

// Picks the smallest step of 1, 2, 5 or 10 times a power of ten that is at least an eighth of the
// span. For a span of 300 the eighth is 37.5 and the power 10, so 10 and 20 fail and 50 is taken.
// The span must be above zero for the logarithm.
float NiceStep(float span) {
  const float rough = span / 8.0f;
  const float power = std::pow(10.0f, std::floor(std::log10(rough)));
  for (float factor : {1.0f, 2.0f, 5.0f, 10.0f})
    if (power * factor >= rough) return power * factor;
  return power * 10.0f;
}

void DrawGrid(Canvas& canvas, const PanelMap& map, const Projection& view) {
  const float halfSpan = kPanel * 0.5f / map.scale;
  const float step = NiceStep(2.0f * halfSpan);
  const auto lines = [&](float centre, bool horizontal) {
    // Starts at the first multiple of the step inside the panel. With centre 20, half span 150 and
    // step 50, ceil(-2.6) gives -100, and the lines run up to 150.
    for (float value = std::ceil((centre - halfSpan) / step) * step; value <= centre + halfSpan; value += step) {
      // Repeated adding can leave a tiny remainder where zero is meant. The tolerance still gives
      // that line the axis colour and a plain 0 as its label, not a stray exponent or "-0".
      const bool axis = std::fabs(value) < step * 0.01f;
      const std::string label = Format("%g", std::fabs(value) < step * 0.01f ? 0.0 : value);
      if (horizontal) {
        const float x = map.X(value);
        canvas.Line(x, static_cast<float>(map.top), x, static_cast<float>(map.top + kPanel), axis ? kAxis : kGrid);
        canvas.Text(static_cast<int>(x) + 3, map.top + kPanel - 16, label, kDim, 11);
      } else {
        const float y = map.Y(value);
        canvas.Line(static_cast<float>(map.left), y, static_cast<float>(map.left + kPanel), y, axis ? kAxis : kGrid);
        canvas.Text(map.left + 3, static_cast<int>(y) - 14, label, kDim, 11);
      }
    }
  };
  lines(map.centreH, true);
  lines(map.centreV, false);
  (void)view;
}

void DrawScenery(Canvas& panel, const PanelMap& map, const Projection& view, const std::vector<MeshPart>& scenery) {
  for (const MeshPart& part : scenery) {
    const MeshObject& node = *part.node;
    std::vector<float> xs(node.vertexCount), ys(node.vertexCount);
    for (DWORD i = 0; i < node.vertexCount; ++i) {
      const MeshVertex& v = node.vertices[i];
      const Vec3 p = Transform(Vec3(v.x, v.y, v.z), part.world);
      // The scenery goes onto a canvas of the panel's own size, so the panel's offset on the sheet
      // is taken off again.
      xs[i] = map.X(Component(p, view.horizontal)) - static_cast<float>(map.left);
      ys[i] = map.Y(Component(p, view.vertical)) - static_cast<float>(map.top);
    }
    // Adding 2 to i, rather than subtracting from the unsigned count, avoids a wraparound when
    // there are fewer than three indices. An incomplete last triple is dropped.
    for (DWORD i = 0; i + 2 < node.indexCount; i += 3) {
      const WORD* t = node.indices.get() + i;
      // Indices beyond the vertex count would read past xs and ys, so such a triangle is skipped
      // and the rest of the mesh still drawn.
      if (t[0] >= node.vertexCount || t[1] >= node.vertexCount || t[2] >= node.vertexCount) continue;
      const float x[3] = {xs[t[0]], xs[t[1]], xs[t[2]]}, y[3] = {ys[t[0]], ys[t[1]], ys[t[2]]};
      panel.Triangle(x, y, kScenery);
    }
  }
}

// Joins neighbouring points only; no closing segment is added, as the last point from Sample
// already lies next to the first. Lists of zero or one point draw nothing.
void DrawPolyline(Canvas& canvas, const PanelMap& map, const Projection& view, const std::vector<Vec3>& points,
                  std::uint32_t colour, float width) {
  for (std::size_t i = 1; i < points.size(); ++i)
    canvas.ThickLine(map.X(Component(points[i - 1], view.horizontal)), map.Y(Component(points[i - 1], view.vertical)),
                     map.X(Component(points[i], view.horizontal)), map.Y(Component(points[i], view.vertical)), colour,
                     width);
}

void DrawKeys(Canvas& canvas, const PanelMap& map, const Projection& view, const CameraSpline& spline,
              std::uint32_t colour, bool numbered) {
  // Long tracks number every fifth key to keep the figures legible: with 40 stored keys the labels
  // are 0, 5, 10 and so on up to 35.
  const int labelEvery = spline.count <= 24 ? 1 : 5;
  for (int k = 0; k < spline.count; ++k) {
    const Vec3& p = spline.keys[static_cast<std::size_t>(k)].value;
    const float x = map.X(Component(p, view.horizontal)), y = map.Y(Component(p, view.vertical));
    // The slightly larger dot in the panel's colour leaves a dark rim, which separates the key
    // from the curve beneath it.
    canvas.Dot(x, y, 3.2f, kPanelColour);
    canvas.Dot(x, y, 2.2f, colour);
    // The last stored key repeats the first: its number would print over key 0.
    if (numbered && k % labelEvery == 0 && k != spline.count - 1)
      canvas.Text(static_cast<int>(x) + 5, static_cast<int>(y) - 6, std::to_string(k), colour, 11);
  }
}

}  // namespace

// An empty result means that no sampled instant failed. Closeness and up direction are reported
// once each, at their worst instant, however many samples fall below the limit.
std::vector<std::string> CheckCameraPath(const CameraPath& path) {
  std::vector<std::string> problems;
  const char* names[3] = {"POS", "TARGET", "UPVEC"};
  const CameraSpline* tracks[3] = {&path.eye, &path.target, &path.up};
  for (int i = 0; i < 3; ++i)
    if (tracks[i]->count < SPLINE_MIN_KEYS)
      problems.push_back(std::string(names[i]) + std::to_string(path.number) + " holds no usable track");
  // Stops here because At would replace a missing track by the origin, and the measurements below
  // would then report false problems.
  if (!problems.empty()) return problems;

  // The starting values lie outside what is measured: a sine is at most 1, so the first sample
  // replaces 2.
  float closest = 1e30f, flattest = 2.0f, closestTime = 0.0f, flattestTime = 0.0f;
  // The tracks may differ in length; running to the longest takes t to the end of each of them.
  const float length = std::max({path.eye.duration, path.target.duration, path.up.duration});
  for (int i = 0; i <= kSamples; ++i) {
    const float t = length * static_cast<float>(i) / kSamples;
    const Vec3 eye = At(path.eye, t), target = At(path.target, t), up = At(path.up, t);
    const float distance = Length(Subtract(target, eye));
    if (distance < closest) closest = distance, closestTime = t;
    const float upLength = Length(up);
    // The length of a cross product is the product of both lengths and the sine between them. From
    // (0, 90, 1) to the origin with up (0, 1, 0) that is 1 / 90.006, about 0.011, which passes the
    // 0.005 limit. A zero distance or zero up vector counts as sine 0, which avoids the division
    // and is reported as the worst case.
    const float sine = distance > 0.0f && upLength > 0.0f ? Length(Cross(Subtract(target, eye), up)) / (distance * upLength) : 0.0f;
    if (sine < flattest) flattest = sine, flattestTime = t;
  }
  if (closest < 0.5f)
    problems.push_back("eye within " + Format("%.3g", closest) + " of its target at t = " + Format("%.2f", closestTime));
  // Looking nearly straight down at the origin from (0, 90, 1) with up y, as camera 0 does, is
  // meant; below this the roll of the view turns over within a frame or two.
  if (flattest < 0.005f)
    problems.push_back("up vector zero or along the line of sight (sine " + Format("%.3f", flattest) + ") at t = " +
                       Format("%.2f", flattestTime));
  return problems;
}

Canvas PlotCameraPath(const CameraPath& path, const std::vector<MeshPart>& scenery, const std::string& sceneryName,
                      const std::vector<std::string>& problems) {
  const int width = 3 * kPanel + 4 * kMargin;
  Canvas canvas(width, kHeader + kPanel + kFooter + kMargin, kBackground);
  const std::string number = std::to_string(path.number);
  canvas.Text(kMargin, 10, "Camera path " + number + (sceneryName.empty() ? "" : "  over " + sceneryName), kInk, 17,
              true);
  canvas.Text(kMargin, 36,
              TrackLine("POS", path.number, path.eye) + "     " + TrackLine("TARGET", path.number, path.target) +
                  "     " + TrackLine("UPVEC", path.number, path.up),
              kDim, 13);
  // Legend.
  int legendX = kMargin;
  const auto legend = [&](std::uint32_t colour, const std::string& text) {
    canvas.ThickLine(static_cast<float>(legendX), 66.0f, static_cast<float>(legendX + 22), 66.0f, colour, 3.0f);
    canvas.Text(legendX + 28, 58, text, kInk, 12);
    // Advances by an estimate of 7 pixels per character plus 40 for the swatch and gaps: "up
    // (UPVEC)" has 10 characters and takes 110.
    legendX += 40 + static_cast<int>(text.size()) * 7;
  };
  legend(kEye, "eye (POS), keys numbered");
  legend(kTarget, "target (TARGET)");
  legend(kSight, "line of sight");
  legend(kUp, "up (UPVEC)");
  if (!scenery.empty()) legend(kScenery, "scenery, as drawn under the identity");

  const std::vector<Vec3> eyePath = Sample(path.eye, path.eye.duration, kSamples);
  const std::vector<Vec3> targetPath = Sample(path.target, path.target.duration, kSamples);
  Bounds bounds;
  for (const Vec3& p : eyePath) bounds.Add(p);
  for (const Vec3& p : targetPath) bounds.Add(p);
  const Bounds sceneryBounds = PartBounds(scenery);
  if (!sceneryBounds.Empty()) bounds.Add(sceneryBounds.min), bounds.Add(sceneryBounds.max);
  // With neither samples nor scenery, one point at the origin gives the subtraction below real
  // limits to work on.
  if (bounds.Empty()) bounds.Add(Vec3(0.0f, 0.0f, 0.0f));
  const Vec3 extent = Subtract(bounds.max, bounds.min);
  const float largest = std::max({extent.x, extent.y, extent.z, 1.0f});

  for (int v = 0; v < 3; ++v) {
    const Projection& view = kViews[v];
    const int left = kMargin + v * (kPanel + kMargin), top = kHeader;
    // The 5 percent floor keeps the scale finite where a view sees the path end on. A path of 200
    // along z alone has no extent in the front view, so both spans there become 10.
    const float spanH = std::max(Component(extent, view.horizontal), largest * 0.05f);
    const float spanV = std::max(Component(extent, view.vertical), largest * 0.05f);
    // One scale serves both axes, so shapes are not distorted. The larger span fills 86 percent of
    // the panel, about 464 of 540 pixels, leaving some 38 on each side for labels.
    const PanelMap map{left, top, Component(bounds.min, view.horizontal) + Component(extent, view.horizontal) * 0.5f,
                       Component(bounds.min, view.vertical) + Component(extent, view.vertical) * 0.5f,
                       0.86f * kPanel / std::max(spanH, spanV)};

    Canvas panel(kPanel, kPanel, kPanelColour);
    DrawScenery(panel, map, view, scenery);
    // The paste has to come before the grid and curves, as the panel's background would cover
    // them.
    canvas.Paste(panel, left, top);
    DrawGrid(canvas, map, view);

    // Eye and target are taken at the same instant, so each line shows what the camera looks at
    // then. The end of the loop is left out because it repeats the start.
    for (int i = 0; i < kSightLines && path.eye.duration > 0.0f; ++i) {
      const float t = path.eye.duration * static_cast<float>(i) / kSightLines;
      const Vec3 eye = At(path.eye, t), target = At(path.target, t);
      canvas.Line(map.X(Component(eye, view.horizontal)), map.Y(Component(eye, view.vertical)),
                  map.X(Component(target, view.horizontal)), map.Y(Component(target, view.vertical)), kSight, 0.25f);
    }
    DrawPolyline(canvas, map, view, targetPath, kTarget, 2.0f);
    DrawPolyline(canvas, map, view, eyePath, kEye, 2.0f);
    for (int i = 0; i < 24 && path.eye.duration > 0.0f; ++i) {
      const float t = path.eye.duration * static_cast<float>(i) / 24.0f;
      // Up is normalised in space and then projected, so a tick reaches 22 pixels only when it
      // lies in the view's plane. One pointing towards the viewer shrinks to nothing.
      const Vec3 eye = At(path.eye, t), up = Normalized(At(path.up, t));
      const float x = map.X(Component(eye, view.horizontal)), y = map.Y(Component(eye, view.vertical));
      canvas.ThickLine(x, y, x + Component(up, view.horizontal) * 22.0f, y - Component(up, view.vertical) * 22.0f, kUp,
                       1.5f);
    }
    DrawKeys(canvas, map, view, path.target, kTarget, false);
    DrawKeys(canvas, map, view, path.eye, kEye, true);
    if (!eyePath.empty()) {
      const float x = map.X(Component(eyePath[0], view.horizontal)), y = map.Y(Component(eyePath[0], view.vertical));
      canvas.Dot(x, y, 5.0f, kInk);
      canvas.Text(static_cast<int>(x) - 12, static_cast<int>(y) + 7, "start", kInk, 11, true);
    }
    // The title strip comes last so that it stays readable over anything drawn across the panel's
    // top.
    canvas.Fill(left, top, kPanel, 22, Colour(30, 33, 40));
    canvas.Text(left + 6, top + 3, view.title, kInk, 13, true);
  }

  std::string footer = problems.empty() ? "no problems found: eye keeps away from the target, up is never along the "
                                          "line of sight"
                                        : "";
  for (const std::string& problem : problems) footer += (footer.empty() ? "" : ";  ") + problem;
  canvas.Text(kMargin, kHeader + kPanel + 8, footer, problems.empty() ? kDim : kWarning, 13, !problems.empty());
  return canvas;
}

}  // namespace sheet
