#pragma once
// Looping camera tracks: timed 3D keys joined by a closed cubic spline.

#include <cstdint>
#include <vector>

#include "render/math3d.h"

struct SplineKey {
  float time;
  Vec3 value;
  Vec3 secondDerivative;
};

struct CameraSpline {
  // count + 1 keys once loaded: the last one closes the loop (time = duration, key 0's value).
  std::vector<SplineKey> keys;
  std::int32_t count = 0;
  float duration = 0.0f;
};

// The fewest keys a track may have: the closed-curve solve borrows five from each end.
constexpr std::int32_t SPLINE_MIN_KEYS = 5;

// Reads a text track (key count, duration, then time x y z per key) and solves it. E_FAIL, with
// the spline left empty, when the file cannot be opened or does not hold a usable track.
HRESULT ReadSplineFile(CameraSpline& spline, const char* path);
void SolveSplineDerivatives(CameraSpline& spline);
// The point of the track at time t; times past the duration wrap, negative times extrapolate.
// An empty track gives (0, 0, 0).
void EvaluateSpline(const CameraSpline& spline, float t, Vec3& out);

// Reads the three embedded tracks of a camera path (eye, target, up) into their splines. A
// missing track ends the process with a message.
HRESULT LoadSplineTriple(const char* positionName, const char* targetName, const char* upName,
                         CameraSpline& positionSpline, CameraSpline& targetSpline, CameraSpline& upSpline);
