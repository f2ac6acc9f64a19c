// Reads arbitrary bytes as a camera track and evaluates it across and beyond its loop.

#include <cstddef>
#include <cstdint>

#include "assets/camera_spline.h"
#include "fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CameraSpline spline;
  if (FAILED(ReadSplineFile(spline, WriteFuzzInput(data, size)))) return 0;
  Vec3 point;
  for (const float t : {-1.0f, 0.0f, 0.5f, spline.duration * 0.5f, spline.duration, spline.duration * 2.5f, 1e9f})
    EvaluateSpline(spline, t, point);
  return 0;
}
