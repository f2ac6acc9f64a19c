#pragma once
// Running the whole program headless in a test, and reading what the run wrote.

#include <gtest/gtest.h>
#include <png.h>

#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/demo_app.h"
#include "app/velmora_main.h"
#include "platform/host/headless_run.h"
#include "platform/host/host_options.h"
#include "platform/sound/fmod.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_system.h"
#include "scenes/asteroid_scene.h"
#include "scenes/devil_ring_scene.h"
#include "scenes/henge_scene.h"
#include "scenes/logo_scene.h"
#include "scenes/morph_scene.h"
#include "scenes/opening_scene.h"
#include "scenes/particle_scene.h"
#include "scenes/tunnel_scene.h"
#include "setup/device_catalog.h"

// The program's entry under a headless run made from the options (and any further arguments
// of the run's class), as the host would call it; returns the entry's exit code.
template <typename Run = HeadlessRun, typename... RunArguments>
int RunDemo(const HostOptions& options, RunArguments... runArguments) {
  // Each run starts the demo afresh: its schedule, the clocks of the scenes it shows, the
  // numbers of the particle bursts and the device catalogue, which a process builds only once.
  ClearDeviceCatalog();
  ScheduleTicks = 0.0f;
  for (float* clock : {&OpeningClock, &TunnelClock, &AsteroidClock, &LogoClock, &MorphClock, &DevilRingClock, &HengeClock})
    *clock = 0.0f;
  ParticleNumbers.Restart();
  SetCurrentHostOptions(options);
  Run run(options, runArguments...);
  EXPECT_TRUE(run.Begin());
  InstallHost(&run);
  char commandLine[] = "";
  const int exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
  FSOUND_Close();
  InstallHost(nullptr);
  EXPECT_TRUE(run.Finish());
  SetCurrentHostOptions(HostOptions{});
  return exitCode;
}

// Width and height from a PNG file's header.
inline std::pair<int, int> PngSize(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  auto big = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
  return {big(16), big(20)};
}

inline std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A new, empty folder under a name nobody could predict, removed with everything in it when the
// test program ends, so that test programs running at once never share one.
inline std::filesystem::path FreshFolder(const char* name) {
  struct Made {
    std::vector<std::filesystem::path> folders;
    ~Made() {
      std::error_code ignored;
      for (const std::filesystem::path& folder : folders) std::filesystem::remove_all(folder, ignored);
    }
  };
  static Made made;
  std::string pattern = (std::filesystem::path(::testing::TempDir()) / name).string() + "-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    ADD_FAILURE() << "no folder " << pattern << ": " << std::strerror(errno);
    return std::filesystem::path(::testing::TempDir());
  }
  made.folders.emplace_back(pattern);
  return made.folders.back();
}

// A frame a run wrote, as 8-bit RGB rows; empty when it could not be read.
struct Frame {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  const std::uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

inline Frame ReadFrame(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Frame frame;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return frame;
  image.format = PNG_FORMAT_RGB;
  frame.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, frame.rgb.data(), 0, nullptr)) return Frame{};
  frame.width = static_cast<int>(image.width);
  frame.height = static_cast<int>(image.height);
  return frame;
}

// The file a shot at that demo time is written to.
inline std::string ShotName(double time) {
  char name[64];
  std::snprintf(name, sizeof name, "shot-%g.png", time);
  return name;
}
