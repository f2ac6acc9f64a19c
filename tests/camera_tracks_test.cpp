#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <string>

#include "assets/camera_spline.h"
#include "tools/geometry/camera_tracks.h"
#include "tools/geometry/henge.h"

namespace {

using geometry::Track;

const std::map<std::string, Track>& Tracks() {
  static const std::map<std::string, Track> tracks = [] {
    std::map<std::string, Track> byName;
    for (const Track& t : geometry::BuildCameraTracks()) byName[t.name] = t;
    return byName;
  }();
  return tracks;
}

// The track as the program reads it: written out, then parsed and solved. The file is the
// process's own: tests of the same track run side by side in other processes.
CameraSpline Loaded(const std::string& name) {
  const std::string path =
      ::testing::TempDir() + "velmora_generated_" + name + "_" + std::to_string(getpid()) + ".txt";
  std::ofstream(path, std::ios::binary) << geometry::WriteTrack(Tracks().at(name));
  CameraSpline spline;
  EXPECT_EQ(ReadSplineFile(spline, path.c_str()), S_OK) << name;
  std::remove(path.c_str());
  return spline;
}

Vec3 At(const CameraSpline& spline, float t) {
  Vec3 v;
  EvaluateSpline(spline, t, v);
  return v;
}

float Distance(Vec3 a, Vec3 b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)); }

TEST(CameraTracks, EveryTrackHasItsKeyCountDurationAndClosingKey) {
  const std::pair<const char*, int> counts[] = {
      {"POS0", 11}, {"TARGET0", 11}, {"UPVEC0", 11}, {"POS3", 83}, {"TARGET3", 56}, {"UPVEC3", 11},
      {"POS4", 5},  {"TARGET4", 5},  {"UPVEC4", 11}, {"POS5", 45}, {"TARGET5", 45}, {"UPVEC5", 11},
      {"POS8", 5},  {"TARGET8", 5},  {"UPVEC8", 11}, {"POS9", 21}, {"TARGET9", 11}, {"UPVEC9", 11},
  };
  ASSERT_EQ(Tracks().size(), std::size(counts));
  for (const auto& [name, keys] : counts) {
    SCOPED_TRACE(name);
    const Track& track = Tracks().at(name);
    ASSERT_EQ(track.values.size(), static_cast<std::size_t>(keys));
    EXPECT_EQ(geometry::TrackDurationText(track), std::to_string(keys - 1) + ".001");
    const std::string text = geometry::WriteTrack(track);
    EXPECT_EQ(text.rfind(std::to_string(keys) + "\r\n" + std::to_string(keys - 1) + ".001\r\n0\t", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    const CameraSpline spline = Loaded(name);
    EXPECT_EQ(spline.count, keys);
    EXPECT_FLOAT_EQ(spline.duration, keys - 1 + 0.001f);
    const Vec3 first = spline.keys[0].value, last = spline.keys[static_cast<std::size_t>(keys - 1)].value;
    EXPECT_EQ(first.x, last.x);
    EXPECT_EQ(first.y, last.y);
    EXPECT_EQ(first.z, last.z);
  }
}

TEST(CameraTracks, ListedKeysAreExact) {
  struct Key {
    const char* track;
    int index;
    float x, y, z;
  };
  const Key keys[] = {
      {"POS0", 0, 0, 90, 1},        {"POS0", 7, 3, 90, 1},       {"TARGET0", 9, 8, 0, 0},    {"TARGET0", 8, 0, 0, 0},
      {"UPVEC0", 4, 0, 1, 0},       {"POS3", 0, 0, 15, 0},       {"POS3", 1, 0, 25, 0},      {"POS3", 14, 0, 15, 0},
      {"POS3", 45, 0, 30, 6100},    {"POS3", 54, 0, 1800, 6100}, {"TARGET3", 0, -300, 35, 100},
      {"UPVEC3", 0, 0, 1, 0},       {"UPVEC3", 5, 0, 1, 1},      {"UPVEC3", 8, 0, 1, 0.4f},  {"POS4", 0, 180, 21, -150},
      {"POS4", 1, 175, -22, 160},   {"POS4", 2, -110, 21, 160},  {"POS4", 3, 190, 93, -155}, {"POS4", 4, 180, 21, -150},
      {"TARGET4", 2, 0, 0, 0},      {"UPVEC4", 0, 0, 1, 0.1f},   {"UPVEC4", 5, 0, 1, 0.6f},  {"UPVEC4", 10, 0, 1, 0.1f},
      {"POS5", 0, 10, 35, 0},       {"TARGET5", 0, 0, 5, 0},     {"UPVEC5", 5, 0, 1, 1},     {"UPVEC5", 10, 0, 1, 0},
      {"POS8", 0, 10, 1, -40},      {"POS8", 1, 15, -2, 30},     {"POS8", 2, -30, 1, 30},    {"POS8", 3, -30, 3, -15},
      {"TARGET8", 3, 0, 0, 0},      {"UPVEC8", 5, 0, 1, 0.6f},   {"UPVEC8", 0, 0, 1, 0.1f},  {"POS9", 0, 320, 50, -111},
      {"TARGET9", 9, 8, 0, 0},      {"TARGET9", 10, 0, 0, 0},    {"UPVEC9", 5, 0, 0, 0},     {"UPVEC9", 1, 0, 0.8f, 0},
  };
  for (const Key& k : keys) {
    const CameraSpline spline = Loaded(k.track);
    const Vec3 v = spline.keys[static_cast<std::size_t>(k.index)].value;
    EXPECT_EQ(spline.keys[static_cast<std::size_t>(k.index)].time, static_cast<float>(k.index)) << k.track;
    EXPECT_FLOAT_EQ(v.x, k.x) << k.track << " key " << k.index;
    EXPECT_FLOAT_EQ(v.y, k.y) << k.track << " key " << k.index;
    EXPECT_FLOAT_EQ(v.z, k.z) << k.track << " key " << k.index;
  }
}

// Each flight sampled as its scene steps it: the eye keeps clear of what it looks at.
TEST(CameraFlights, TheEyeNeverMeetsTheTarget) {
  struct Flight {
    const char* pos;
    const char* target;
    float step, end, clearance;
  };
  const Flight flights[] = {
      {"POS0", "TARGET0", 0.01f, 10.001f, 50}, {"POS3", "TARGET3", 0.015f, 55.0f, 20},
      {"POS4", "TARGET4", 0.003f, 4.001f, 50}, {"POS5", "TARGET5", 0.005f, 44.001f, 8},
      {"POS8", "TARGET8", 0.01f, 4.001f, 10},  {"POS9", "TARGET9", 0.011f, 20.001f, 100},
  };
  for (const Flight& f : flights) {
    const CameraSpline eye = Loaded(f.pos), target = Loaded(f.target);
    float closest = 1e30f;
    for (float t = 0; t < f.end; t += f.step) closest = std::min(closest, Distance(At(eye, t), At(target, t)));
    EXPECT_GT(closest, f.clearance) << f.pos;
  }
}

// The roll of a view comes from the part of the up vector across the line of sight: where the
// two come close to parallel, the picture spins about its centre. Camera 0 looks straight down
// at the rings from (0, 90, 1) with up y, and turns only by its one twitch.
TEST(CameraFlights, TheUpVectorStaysClearOfTheLineOfSight) {
  struct Flight {
    const char* pos;
    const char* target;
    const char* up;
    float step, end, degrees;
  };
  const Flight flights[] = {
      {"POS0", "TARGET0", "UPVEC0", 0.01f, 10.001f, 0.5f}, {"POS3", "TARGET3", "UPVEC3", 0.015f, 82.001f, 15},
      {"POS4", "TARGET4", "UPVEC4", 0.003f, 10.001f, 10},  {"POS5", "TARGET5", "UPVEC5", 0.005f, 44.001f, 15},
      {"POS8", "TARGET8", "UPVEC8", 0.01f, 10.001f, 15},   {"POS9", "TARGET9", "UPVEC9", 0.011f, 20.001f, 15},
  };
  for (const Flight& f : flights) {
    const CameraSpline eye = Loaded(f.pos), target = Loaded(f.target), up = Loaded(f.up);
    float flattest = 180, when = 0;
    for (float t = 0; t < f.end; t += f.step) {
      const Vec3 e = At(eye, t), g = At(target, t), u = At(up, t);
      const Vec3 sight{g.x - e.x, g.y - e.y, g.z - e.z};
      const Vec3 across{sight.y * u.z - sight.z * u.y, sight.z * u.x - sight.x * u.z, sight.x * u.y - sight.y * u.x};
      const float degrees = std::asin(std::min(1.0f, Distance(across, {}) / (Distance(sight, {}) * Distance(u, {})))) * 57.29578f;
      if (degrees < flattest) flattest = degrees, when = t;
    }
    EXPECT_GT(flattest, f.degrees) << f.pos << " " << flattest << " degrees at t " << when;
  }
}

TEST(CameraFlights, TheTunnelCameraStaysInsideTheTunnelAndShaft) {
  const CameraSpline eye = Loaded("POS3");
  for (float t = 0; t < 82.001f; t += 0.015f) {
    const Vec3 p = At(eye, t);
    ASSERT_GT(p.x, -60) << t;
    ASSERT_LT(p.x, 60) << t;
    ASSERT_GT(p.y, -10) << t;
    ASSERT_GT(p.z, -190) << t;
    ASSERT_LT(p.z, 6150) << t;
    if (p.z < 6045) {
      ASSERT_LT(p.y, 90) << t;  // under the tunnel's ceiling until it reaches the shaft
    } else {
      ASSERT_LT(p.y, 2090) << t;
    }
  }
}

TEST(CameraFlights, TheHengeWalkKeepsClearOfStonesAndFigure) {
  const CameraSpline eye = Loaded("POS5");
  const auto stones = geometry::HengeStones();
  for (float t = 0; t < 44.001f; t += 0.005f) {
    const Vec3 p = At(eye, t);
    const geometry::Vec at{p.x, p.y, p.z};
    for (const auto& stone : stones) ASSERT_GT(geometry::DistanceToStone(stone, at), 3.0) << "t " << t;
    // The figure turns at half size about the y axis: within 9.5 of it and 46 tall.
    if (p.y < 48) {
      ASSERT_GT(std::hypot(p.x, p.z), 9.6) << "t " << t;
    }
    ASSERT_GT(p.y, 5) << t;
  }
}

// The stones as built, weathering and all, against the eye over the whole loop: where the walk
// crosses a stone's footprint in the plan it must pass beside it or above it, never through it.
TEST(CameraFlights, TheHengeWalkNeverEntersAStoneAsBuilt) {
  const CameraSpline eye = Loaded("POS5");
  const auto boxes = geometry::HengeStoneBoxes();
  ASSERT_EQ(boxes.size(), geometry::HengeStones().size());
  double closest = 1e30;
  float when = 0;
  for (int i = 0; i <= 44001; ++i) {
    const float t = static_cast<float>(i) * 0.001f;
    const Vec3 p = At(eye, t);
    for (const auto& box : boxes) {
      const double d = geometry::DistanceToStone(box, {p.x, p.y, p.z});
      if (d < closest) closest = d, when = t;
    }
  }
  EXPECT_GT(closest, 5.0) << "at t " << when;  // the near plane is 1 away; keep the stone out of it
}

// Whether the segment from a to b passes through the stone's block.
bool Crosses(const geometry::HengeStone& stone, geometry::Vec a, geometry::Vec b) {
  const double c = std::cos(stone.yaw), s = std::sin(stone.yaw);
  auto local = [&](geometry::Vec p) {
    const double dx = p.x - stone.centre.x, dz = p.z - stone.centre.z;
    return std::array<double, 3>{dx * c - dz * s, p.y - stone.centre.y, dx * s + dz * c};
  };
  const std::array<double, 3> from = local(a), to = local(b);
  const double half[3] = {stone.half.x, stone.half.y, stone.half.z};
  double enter = 0, leave = 1;
  for (int k = 0; k < 3; ++k) {
    const double d = to[k] - from[k];
    if (std::fabs(d) < 1e-12) {
      if (std::fabs(from[k]) > half[k]) return false;
      continue;
    }
    const double t0 = (-half[k] - from[k]) / d, t1 = (half[k] - from[k]) / d;
    enter = std::max(enter, std::min(t0, t1));
    leave = std::min(leave, std::max(t0, t1));
    if (enter > leave) return false;
  }
  return true;
}

// Wherever the walk goes, some of the turning figure stays in sight past the stones as built.
TEST(CameraFlights, TheHengeWalkNeverLosesTheFigureBehindAStone) {
  const CameraSpline eye = Loaded("POS5");
  const auto boxes = geometry::HengeStoneBoxes();
  for (float t = 0; t < 44.001f; t += 0.02f) {
    const Vec3 p = At(eye, t);
    const geometry::Vec at{p.x, p.y, p.z};
    bool seen = false;
    for (const double height : {8.0, 16.0, 24.0, 32.0, 40.0}) {
      bool hidden = false;
      for (const auto& box : boxes) hidden = hidden || Crosses(box, at, {0, height, 0});
      seen = seen || !hidden;
    }
    ASSERT_TRUE(seen) << "at t " << t << ", eye (" << p.x << ", " << p.y << ", " << p.z << ")";
  }
}

TEST(CameraFlights, TheLogoSweepStaysInFrontOfTheLettersInsideTheHall) {
  const CameraSpline eye = Loaded("POS9");
  for (float t = 0; t < 20.001f; t += 0.011f) {
    const Vec3 p = At(eye, t);
    ASSERT_LT(p.z, -70) << t;  // the letters' front faces are at -60 here
    ASSERT_GT(p.z, -400) << t;
    ASSERT_GT(p.x, -480) << t;  // the hall's ribs stand at -511 and 517
    ASSERT_LT(p.x, 480) << t;
    ASSERT_GT(p.y, -390) << t;
    ASSERT_LT(p.y, 355) << t;
  }
}

}  // namespace
