#include "tools/geometry/camera_tracks.h"

#include <cstdio>
#include <algorithm>

#include "tools/geometry/det_math.h"

namespace geometry {

namespace {

std::string TrackNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

// An up track of 11 keys: (0, 1, z) with the given z values.
Track RollingUp(const char* name, std::vector<double> z) {
  Track track{name, {}};
  for (double v : z) track.values.push_back({0, 1, v});
  return track;
}

Track Constant(const char* name, int count, Vec value) { return Track{name, std::vector<Vec>(count, value)}; }

// --- ring scene (never shown): a still camera above the rings with one small twitch ------------

std::vector<Track> RingTracks() {
  Track pos = Constant("POS0", 11, {0, 90, 1});
  pos.values[7] = {3, 90, 1};
  Track target = Constant("TARGET0", 11, {0, 0, 0});
  target.values[9] = {8, 0, 0};
  return {pos, target, Constant("UPVEC0", 11, {0, 1, 0})};
}

// --- tunnel flight ---------------------------------------------------------------------------

constexpr int kRunStart = 14, kRunEnd = 45, kClimbEnd = 54;
constexpr double kTunnelEnd = 6100, kShaftTop = 1800;
// Along the shaft the target leads by this much along z for each unit it is above the eye.
constexpr double kTargetLead = 2.2;

// Distance along the tunnel at a key time: a cosine ease, so the run starts and ends gently.
double RunDistance(double t) {
  const double s = Clamp((t - kRunStart) / (kRunEnd - kRunStart), 0.0, 1.0);
  return kTunnelEnd * (s - Sin(2 * kPi * s) / (2 * kPi));
}

double ClimbHeight(double t) {
  const double s = Clamp((t - kRunEnd) / (kClimbEnd - kRunEnd), 0.0, 1.0);
  return 30.0 + (kShaftTop - 30.0) * s * s * (3 - 2 * s);
}

// Hover at the entrance (times 0 to 13), fly along +z to the shaft (14 to 45), climb it to 1800
// (45 to 54) and wait at the top. The seen part of the flight ends there; the rest of the loop
// brings the camera back down the shaft and along the tunnel, so that the closed spline meets
// its first key without a jump (a jump would fling the camera through the walls at the start).
Track TunnelPosition() {
  Track track{"POS3", {}};
  for (int t = 0; t < kRunStart; ++t) track.values.push_back({0, t % 2 == 0 ? 15.0 : 25.0, 0});
  for (int t = kRunStart; t <= kRunEnd; ++t) {
    const double wave = (t == kRunStart || t == kRunEnd) ? 0.0 : Sin((t - kRunStart) * 0.9);
    track.values.push_back({0, (t == kRunStart ? 15.0 : (t == kRunEnd ? 30.0 : 23.0 + 17.0 * wave)), RunDistance(t)});
  }
  for (int t = kRunEnd + 1; t <= kClimbEnd; ++t) track.values.push_back({0, ClimbHeight(t), kTunnelEnd});
  constexpr int kDescentStart = 62, kDescentEnd = 67, kReturnEnd = 81;
  for (int t = kClimbEnd + 1; t <= kDescentStart; ++t) track.values.push_back({0, kShaftTop, kTunnelEnd});
  for (int t = kDescentStart + 1; t <= kDescentEnd; ++t) {
    const double s = static_cast<double>(t - kDescentStart) / (kDescentEnd - kDescentStart);
    track.values.push_back({0, kShaftTop + (30.0 - kShaftTop) * s * s * (3 - 2 * s), kTunnelEnd});
  }
  for (int t = kDescentEnd + 1; t <= kReturnEnd; ++t) {
    const double s = static_cast<double>(t - kDescentEnd) / (kReturnEnd + 1 - kDescentEnd);
    track.values.push_back({0, 30.0 - 15.0 * s, kTunnelEnd * (1 - (s - Sin(2 * kPi * s) / (2 * kPi)))});
  }
  track.values.push_back(track.values.front());
  return track;
}

Track TunnelTarget() {
  Track track{"TARGET3", {}};
  // Sweeps from side to side while the camera hovers.
  const double sweep[] = {-300, -150, 100, 300, 400, 250, 0, -250, -300, -100, 150, 350, 400};
  for (double x : sweep) track.values.push_back({x, 35, 100});
  // Leads the camera by about 200 along the run (where it will be a time unit later)...
  for (int t = 13; t <= 43; ++t) track.values.push_back({0, 24, RunDistance(t + 1.0) + 200.0});
  // ...then rises with it up the shaft to 2800, ahead of it along +z. The up track leans
  // towards +z by up to 45 degrees and stands straight at about t = 50, so the line of sight is
  // kept well forward of it: were the target straight above the eye, the roll would be lost.
  for (int t = 44; t <= 52; ++t) {
    const double s = Clamp((t - kRunEnd) / (52.0 - kRunEnd), 0.0, 1.0);
    const double eyeHeight = t <= kRunEnd ? 24.0 : ClimbHeight(t);
    const double rise = t <= kRunEnd ? 100.0 - 20.0 * (kRunEnd - t) : 100.0 + (2800.0 - ClimbHeight(52) - 100.0) * s * s;
    track.values.push_back({0, eyeHeight + rise, kTunnelEnd + 220 + kTargetLead * (rise - 100.0)});
  }
  // Back to the start past the side of the shaft, so that the line of sight turns out of the
  // plane of the up vector rather than across it.
  const Vec top = track.values.back(), first = track.values.front();
  track.values.push_back({-2500, kShaftTop, kTunnelEnd + 1200});
  track.values.push_back(top + (first - top) * (2.0 / 3.0) + Vec{-1500, 0, 0});
  track.values.push_back(first);
  return track;
}

// --- henge walk --------------------------------------------------------------------------------

Track HengePosition() {
  // A slow walk on the +x side of the figure: out between two trilithons and back, out beside the
  // great one, round behind it and back in, out between the two again and back, out of the open
  // end along the ring and through its broken side, up over the lintels and down to the figure.
  // Seen from outside the horseshoe, a trilithon hides the figure from a wide wedge behind it, so
  // the walk crosses those wedges inside the horseshoe and looks out only through its gaps.
  const Vec keys[] = {
      {10, 35, 0},  {22, 28, 0},  {34, 20, 0},  {47, 16, -1},  {60, 15, -1},  {36, 15, -5},  {26, 15, -36},
      {36, 15, -58}, {52, 15, -64}, {40, 15, -70}, {30, 15, -70}, {24, 15, -60}, {24, 15, -46}, {22, 15, -34},
      {20, 16, -22}, {26, 18, -12}, {36, 20, -4},  {58, 21, 1},   {36, 18, 4},   {24, 16, 32},  {34, 15, 52},
      {50, 15, 64},  {38, 15, 76},  {26, 18, 88},  {16, 24, 96},  {10, 34, 100}, {12, 48, 96},  {18, 62, 86},
      {26, 74, 72},  {36, 80, 56},  {46, 80, 36},  {54, 76, 14},  {58, 68, -8},  {56, 62, -26}, {50, 58, -30},
      {40, 60, -10}, {30, 56, 0},   {22, 52, 6},   {16, 48, 8},   {12, 44, 8},   {12, 40, 5},   {12, 38, 3},
      {11, 37, 2},   {10.5, 36, 1}, {10, 35, 0},
  };
  return Track{"POS5", std::vector<Vec>(std::begin(keys), std::end(keys))};
}

Track HengeTarget() {
  Track track{"TARGET5", {}};
  for (int t = 0; t < 45; ++t) {
    Vec p{0, 15, 0};
    if (t == 0 || t == 44) p = {0, 5, 0};
    if (t == 1 || t == 43) p = {0, 10, 0};
    if (t >= 37 && t <= 41) {
      const double rise[] = {30, 60, 100, 70, 35};
      p = {0, rise[t - 37], 0};
    }
    track.values.push_back(p);
  }
  return track;
}

// --- logo sweep ----------------------------------------------------------------------------------

Track LogoPosition() {
  const Vec keys[] = {
      {320, 50, -111},  {260, 120, -211}, {180, 170, -311}, {90, 110, -211},  {30, 20, -111},
      {-60, -60, -211}, {-150, -130, -311}, {-260, -70, -211}, {-360, 30, -111}, {-410, 110, -211},
      {-380, 170, -311}, {-300, 90, -211}, {-200, 0, -111},  {-100, -90, -211}, {0, -130, -311},
      {100, -60, -211}, {190, 30, -111},  {260, 120, -211},  {310, 150, -311},  {340, 100, -211},
      {320, 50, -111},
  };
  return Track{"POS9", std::vector<Vec>(std::begin(keys), std::end(keys))};
}

}  // namespace

std::string TrackDurationText(const Track& track) {
  return std::to_string(track.values.size() - 1) + ".001";
}

std::string WriteTrack(const Track& track) {
  std::string out = std::to_string(track.values.size()) + "\r\n" + TrackDurationText(track) + "\r\n";
  for (std::size_t i = 0; i < track.values.size(); ++i) {
    const Vec& v = track.values[i];
    out += std::to_string(i) + "\t" + TrackNumber(v.x) + "\t" + TrackNumber(v.y) + "\t" + TrackNumber(v.z) + "\r\n";
  }
  return out;
}

std::vector<Track> BuildCameraTracks() {
  std::vector<Track> tracks = RingTracks();

  tracks.push_back(TunnelPosition());
  tracks.push_back(TunnelTarget());
  tracks.push_back(RollingUp("UPVEC3", {0, 0.2, 0.4, 0.6, 0.8, 1.0, 0.8, 0.6, 0.4, 0.2, 0}));

  tracks.push_back(Track{"POS4", {{180, 21, -150}, {175, -22, 160}, {-110, 21, 160}, {190, 93, -155}, {180, 21, -150}}});
  tracks.push_back(Constant("TARGET4", 5, {0, 0, 0}));
  tracks.push_back(RollingUp("UPVEC4", {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1}));

  tracks.push_back(HengePosition());
  tracks.push_back(HengeTarget());
  tracks.push_back(RollingUp("UPVEC5", {0, 0.2, 0.4, 0.6, 0.8, 1, 0.8, 0.6, 0.4, 0.2, 0}));

  tracks.push_back(Track{"POS8", {{10, 1, -40}, {15, -2, 30}, {-30, 1, 30}, {-30, 3, -15}, {10, 1, -40}}});
  tracks.push_back(Constant("TARGET8", 5, {0, 0, 0}));
  tracks.push_back(RollingUp("UPVEC8", {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1}));

  tracks.push_back(LogoPosition());
  Track logoTarget = Constant("TARGET9", 11, {0, 0, 0});
  logoTarget.values[9] = {8, 0, 0};
  tracks.push_back(logoTarget);
  Track logoUp{"UPVEC9", {}};
  for (double y : {1.0, 0.8, 0.6, 0.4, 0.2, 0.0, 0.2, 0.4, 0.6, 0.8, 1.0}) logoUp.values.push_back({0, y, 0});
  tracks.push_back(logoUp);
  return tracks;
}

}  // namespace geometry
