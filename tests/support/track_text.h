#pragma once
// A camera track read from text in the stored layout (key count, duration, then time x y z per
// key), for scenes whose tests stand in their own tracks for the embedded ones.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "assets/camera_spline.h"

inline std::unique_ptr<CameraSpline> TrackFromText(const std::string& text) {
  static int fileCount = 0;
  // Named by process too: tests run side by side in processes of their own.
  const std::string path = ::testing::TempDir() + "velmora_scene_track_" + std::to_string(getpid()) + "_" +
                           std::to_string(fileCount++) + ".txt";
  std::ofstream(path, std::ios::binary) << text;
  auto spline = std::make_unique<CameraSpline>();
  EXPECT_EQ(ReadSplineFile(*spline, path.c_str()), S_OK) << text;
  std::remove(path.c_str());
  return spline;
}
