/*
 * Loads closed camera tracks from text files and evaluates them as cubic splines. LoadSplineTriple
 * stages each resource as a temporary file, ReadSplineFile parses it, has SolveSplineDerivatives
 * work out the curvature at the keys and fills a closing key that repeats the first. A usable
 * track therefore holds count + 1 keys. EvaluateSpline checks this and gives zero for a track that
 * failed to load.
 */
#include "assets/camera_spline.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "assets/resource_staging.h"
#include "platform/win32/files.h"

namespace {

// The wrap in SolveSplineDerivatives adds or subtracts the key count once, so a track needs at
// least this many keys.
constexpr int kExtensionKeys = 5;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Expects the key count, the duration, then time, x, y and z for each key. The spline is changed
// only after everything has been read.
bool ReadKeys(std::FILE* file, CameraSpline& spline) {
  int count = 0;
  float duration = 0.0f;
  if (std::fscanf(file, "%d", &count) != 1 || std::fscanf(file, "%f", &duration) != 1) return false;
  // Written as a negated comparison so that a NaN duration is refused too.
  if (count < SPLINE_MIN_KEYS || !(duration > 0.0f) || !std::isfinite(duration)) return false;

  // Grown key by key, so a count larger than the file holds costs nothing before it fails.
  std::vector<SplineKey> keys;
  for (int i = 0; i < count; ++i) {
    SplineKey key{};
    if (std::fscanf(file, "%f", &key.time) != 1 ||
        std::fscanf(file, "%f %f %f", &key.value.x, &key.value.y, &key.value.z) != 3)
      return false;
    keys.push_back(key);
  }
  keys.push_back(SplineKey{});  // the closing key, filled after the solve

  spline.keys = std::move(keys);
  spline.count = count;
  spline.duration = duration;
  return true;
}

float& Coordinate(Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
float Coordinate(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

}  // namespace

HRESULT ReadSplineFile(CameraSpline& spline, const char* path) {
  spline.keys.clear();
  spline.count = 0;

  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "r"));
  if (!file) return E_FAIL;
  if (!ReadKeys(file.get(), spline)) {
    spline.keys.clear();
    spline.count = 0;
    return E_FAIL;
  }
  file.reset();

  // The solve comes before the closing key is filled, since that key copies the first key's second
  // derivative.
  SolveSplineDerivatives(spline);
  SplineKey& closing = spline.keys[spline.count];
  // Key 0 again, one loop later: the last segment leads back to the start with the same value and
  // curvature.
  closing.time = spline.duration;
  closing.value = spline.keys[0].value;
  closing.secondDerivative = spline.keys[0].secondDerivative;
  return S_OK;
}

void SolveSplineDerivatives(CameraSpline& spline) {
  const int count = spline.count;
  if (count < SPLINE_MIN_KEYS) return;
  // Eight keys give n = 18, with the real ones at 5 to 12.
  const int n = count + 2 * kExtensionKeys;

  // The track extended by five keys on each side, shifted by one loop, so that the natural
  // spline's curvature at the real keys is nearly that of the closed curve.
  std::vector<float> times(n);
  std::vector<Vec3> values(n), derivatives(n), auxiliary(n);
  for (int i = 0; i < n; ++i) {
    // With 8 keys and a duration of 10, i = 0 becomes key 3 ten units earlier, and i = 13 becomes
    // key 0 ten units later.
    int key = i - kExtensionKeys;
    float shift = 0.0f;
    if (key < 0) {
      key += count;
      shift = -spline.duration;
    } else if (key >= count) {
      key -= count;
      shift = spline.duration;
    }
    // Times must rise strictly, over the seam of the loop as well, because the solve divides by
    // their differences.
    times[i] = spline.keys[key].time + shift;
    values[i] = spline.keys[key].value;
  }

  // Solves a tridiagonal system for each axis, with zero curvature at both extended ends. On the
  // way forward derivatives holds elimination factors and auxiliary the right-hand side; the way
  // back turns derivatives into the second derivatives themselves.
  for (int axis = 0; axis < 3; ++axis) {
    Coordinate(derivatives[0], axis) = 0.0f;
    Coordinate(auxiliary[0], axis) = 0.0f;
    for (int i = 1; i <= n - 2; ++i) {
      // The share of the span lying before key i, 0.5 for even spacing. At i = 1 that makes p 2
      // and the factor -0.25.
      const float s = (times[i] - times[i - 1]) / (times[i + 1] - times[i - 1]);
      const float p = s * Coordinate(derivatives[i - 1], axis) + 2.0f;
      Coordinate(derivatives[i], axis) = (s - 1.0f) / p;
      const float slopeAfter =
          (Coordinate(values[i + 1], axis) - Coordinate(values[i], axis)) / (times[i + 1] - times[i]);
      const float slopeBefore =
          (Coordinate(values[i], axis) - Coordinate(values[i - 1], axis)) / (times[i] - times[i - 1]);
      Coordinate(auxiliary[i], axis) =
          (6.0f * (slopeAfter - slopeBefore) / (times[i + 1] - times[i - 1]) - s * Coordinate(auxiliary[i - 1], axis)) /
          p;
    }
    Coordinate(derivatives[n - 1], axis) = 0.0f;
    // Must run downwards, as each result needs the finished one after it.
    for (int k = n - 2; k >= 0; --k)
      Coordinate(derivatives[k], axis) =
          Coordinate(derivatives[k], axis) * Coordinate(derivatives[k + 1], axis) + Coordinate(auxiliary[k], axis);
  }

  // Drops the extension and keeps only the values at the real keys.
  for (int k = 0; k < count; ++k) spline.keys[k].secondDerivative = derivatives[kExtensionKeys + k];
}

void EvaluateSpline(const CameraSpline& spline, float t, Vec3& out) {
  if (spline.count < SPLINE_MIN_KEYS || static_cast<int>(spline.keys.size()) != spline.count + 1) {
    out = Vec3(0.0f, 0.0f, 0.0f);
    return;
  }
  if (std::isfinite(t)) {
    // Subtracting loop by loop would never finish for a large t; fmod lands on the same point.
    if (t >= spline.duration) t = std::fmod(t, spline.duration);
  }

  const SplineKey* keys = spline.keys.data();
  // Binary search for the segment around t. The upper end starts at the closing key, so times
  // after the last real key also have a segment; 8 keys take 3 steps.
  int lo = 0, hi = spline.count;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (t < keys[mid].time)
      hi = mid;
    else
      lo = mid;
  }

  const float h = keys[hi].time - keys[lo].time;
  // The weights a and b add up to 1. The cubic terms vanish where either is 0, so the curve passes
  // exactly through the keys; halfway, each is 0.125 - 0.5 = -0.375.
  const float b = (t - keys[lo].time) / h;
  const float a = 1.0f - b;
  const float curvature = h * h * 0.16666667f;
  for (int axis = 0; axis < 3; ++axis) {
    Coordinate(out, axis) = a * Coordinate(keys[lo].value, axis) + b * Coordinate(keys[hi].value, axis) +
                            ((a * a * a - a) * Coordinate(keys[lo].secondDerivative, axis) +
                             (b * b * b - b) * Coordinate(keys[hi].secondDerivative, axis)) *
                                curvature;
  }
}

HRESULT LoadSplineTriple(const char* positionName, const char* targetName, const char* upName,
                         CameraSpline& positionSpline, CameraSpline& targetSpline, CameraSpline& upSpline) {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);

  struct Track {
    const char* name;
    const char* prefix;
    CameraSpline& spline;
  };
  const Track tracks[] = {
      {positionName, "pos", positionSpline},
      {targetName, "tar", targetSpline},
      {upName, "upv", upSpline},
  };
  for (const Track& track : tracks) {
    char path[MAX_PATH];
    StageResource(track.name, track.prefix, folder, path, "Error: Can't get the Pos01 resource\n",
                  "Error: Can't write pos01.dat\n");
    // A track that cannot be read stays empty and evaluates to zero, while the function still
    // answers S_OK. The temporary file is deleted either way, ReadSplineFile having closed it.
    ReadSplineFile(track.spline, path);
    DeleteFileA(path);
  }
  return S_OK;
}
