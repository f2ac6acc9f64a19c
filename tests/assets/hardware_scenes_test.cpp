// Every scene drawn by the hardware device (on Mesa's llvmpipe, through EGL without a display)
// against the software device's frame of the same moment, at 1024 × 768 in 32 and 16 bits.
//
// Measured (dB, 32-bit / 16-bit): opening 51.6 / 44.3, tunnel 46.4 / 41.3, asteroids 46.7 / 42.4,
// logo 53.6 / 40.0, morph 57.2 / 50.2, particles 63.1 / 48.9, devil and ring 45.7 / 41.4, ship
// 54.8 / 48.7 and 54.4 / 48.6, henge 48.8 / 33.0. What differs: one 5- or 6-bit step in broad bands
// where a smooth gradient crosses a rounding edge at another place on each device (the henge's sky
// at 16 bits), a level or two on the tunnel's walls along the diagonal of each quad, and the
// texels chosen along the thin lines of point-sampled textures far away (the floor's lattice, the
// ring's rim), whose coordinates fall on the edge between two texels.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "platform/ddraw/display_drivers.h"
#include "platform/gles/egl_context.h"
#include "platform/gles/hardware_device.h"

#include "demo_runs.h"

namespace {

// A little below the worst measured.
constexpr double kLeast32BitPsnr = 45.0, kLeast16BitPsnr = 32.0;

struct Moment {
  const char* scene;
  double time;
};

constexpr Moment kMoments[] = {{"opening", 5.0},     {"tunnel", 30.0},         {"asteroids", 78.0},
                               {"logo", 95.0},       {"morph", 120.0},         {"particles", 137.0},
                               {"devil and ring", 150.0}, {"ship, first frame", 160.05}, {"ship", 175.0},
                               {"henge", 193.0}};

// A run that notes whether any frame it was shown was drawn by the hardware device.
class WatchedRun : public HeadlessRun {
 public:
  WatchedRun(const HostOptions& options, bool* drewOnGpu) : HeadlessRun(options), drewOnGpu(drewOnGpu) {}
  void PresentFrame(const PixelTarget& frame, int screenX, int screenY) override {
    if (HardwareDevice::Latest()) *drewOnGpu = true;
    HeadlessRun::PresentFrame(frame, screenX, screenY);
  }

 private:
  bool* drewOnGpu;
};

Frame Shot(const char* device, int bitsPerPixel, double time, bool* drewOnGpu) {
  const std::filesystem::path folder =
      FreshFolder(("velmora-" + std::string(device) + "-" + std::to_string(bitsPerPixel) + "-" + std::to_string(time)).c_str());
  std::filesystem::current_path(folder);  // no music: silent
  HostOptions options;
  std::string error;
  const std::string mode = "1024x768x" + std::to_string(bitsPerPixel);
  const char* words[] = {"velmora", "--headless", "--ok", "--sound", "none", "--device", device, "--mode", mode.c_str()};
  EXPECT_TRUE(ParseHostOptions(static_cast<int>(std::size(words)), words, options, error)) << error;
  options.start = time - 0.25;
  options.until = time + 0.1;
  options.shots = {time};
  options.outputFolder = folder.string();
  *drewOnGpu = false;
  // The drivers a process describes once: the run before may have offered no GL.
  ResetDisplayDrivers();
  EXPECT_EQ(RunDemo<WatchedRun>(options, drewOnGpu), 0);
  const Frame frame = ReadFrame(folder / ShotName(time));
  EXPECT_EQ(frame.width, 1024) << "no shot at " << time << " s";
  return frame;
}

// Peak signal to noise over the three channels, in dB; infinite for the same pictures.
double Psnr(const Frame& a, const Frame& b) {
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 0.0;
  double squares = 0.0;
  for (std::size_t i = 0; i < a.rgb.size(); ++i) {
    const double difference = static_cast<double>(a.rgb[i]) - b.rgb[i];
    squares += difference * difference;
  }
  if (squares == 0.0) return INFINITY;
  return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(a.rgb.size()) / squares);
}

TEST(HardwareScenes, EverySceneIsDrawnAsTheSoftwareDeviceDrawsIt) {
  std::string why;
  if (!CreateSurfacelessContext(&why)) GTEST_SKIP() << "no OpenGL ES 3 context without a display can be made here: " << why;
  for (const Moment& moment : kMoments)
    for (const int bits : {32, 16}) {
      SCOPED_TRACE(testing::Message() << moment.scene << " at " << moment.time << " s, " << bits << " bits");
      bool software = false, hardware = false;
      const Frame reference = Shot("software", bits, moment.time, &software);
      const Frame drawn = Shot("hardware", bits, moment.time, &hardware);
      EXPECT_FALSE(software);
      ASSERT_TRUE(hardware) << "the hardware device did not draw the run";
      const double psnr = Psnr(reference, drawn);
      std::printf("%-18s %7.2f s %2d bits: %.1f dB\n", moment.scene, moment.time, bits, psnr);
      EXPECT_GE(psnr, bits == 32 ? kLeast32BitPsnr : kLeast16BitPsnr);
    }
}

}  // namespace
