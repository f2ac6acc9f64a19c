// The hardware device listed but failing to open: the program warns that it switches to the
// software rasterizer and plays the demo there, in a window, frame for frame as a run that chose
// the software device in a window.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ddraw/display_drivers.h"
#include "platform/gles/egl_context.h"
#include "platform/gles/hardware_device.h"

#include "demo_runs.h"

namespace {

// A GL context that answers while the machine's devices are described, so that the hardware
// device is listed, and can never be made current again: the device cannot open.
class ContextLostAfterDescribing final : public GpuContext {
 public:
  explicit ContextLostAfterDescribing(std::unique_ptr<GpuContext> real) : real(std::move(real)) {}
  bool MakeCurrent() override { return calls++ == 0 && real->MakeCurrent(); }
  bool ShowFramebuffer(unsigned, int, int) override { return false; }

 private:
  std::unique_ptr<GpuContext> real;
  int calls = 0;
};

struct Seen {
  std::vector<std::string> messages;
  bool drewOnGpu = false;
};

class FailingGpuRun : public HeadlessRun {
 public:
  FailingGpuRun(const HostOptions& options, GpuContext* gpu, Seen* seen) : HeadlessRun(options), gpu(gpu), seen(seen) {}
  GpuContext* Gpu() override { return gpu; }
  int ShowMessageBox(const char* text, const char* caption, UINT style) override {
    seen->messages.emplace_back(text);
    return HeadlessRun::ShowMessageBox(text, caption, style);
  }
  void PresentFrame(const PixelTarget& frame, int screenX, int screenY) override {
    if (HardwareDevice::Latest()) seen->drewOnGpu = true;
    HeadlessRun::PresentFrame(frame, screenX, screenY);
  }

 private:
  GpuContext* gpu;
  Seen* seen;
};

constexpr double kMoment = 30.0;

// A run choosing the device full screen, or the software device in a window.
HostOptions OptionsFor(const char* device, const std::filesystem::path& folder) {
  std::filesystem::current_path(folder);  // no music: silent
  HostOptions options;
  std::string error;
  const bool windowed = std::string(device) == "software";
  std::vector<const char*> words = {"velmora", "--headless", "--ok", "--sound", "none", "--device", device};
  words.push_back(windowed ? "--window" : "--mode");
  if (!windowed) words.push_back("800x600x32");
  EXPECT_TRUE(ParseHostOptions(static_cast<int>(words.size()), words.data(), options, error)) << error;
  options.start = kMoment - 0.25;
  options.until = kMoment + 0.1;
  options.shots = {kMoment};
  options.outputFolder = folder.string();
  return options;
}

TEST(DeviceFallback, AHardwareDeviceThatCannotOpenIsReportedAndTheDemoPlaysOnTheSoftwareDevice) {
  std::string why;
  std::unique_ptr<GpuContext> real = CreateSurfacelessContext(&why);
  if (!real) GTEST_SKIP() << "no OpenGL ES 3 context without a display can be made here: " << why;
  ContextLostAfterDescribing gpu(std::move(real));

  const std::filesystem::path failing = FreshFolder("velmora-fallback-hardware");
  Seen seen;
  ResetDisplayDrivers();
  EXPECT_EQ(RunDemo<FailingGpuRun>(OptionsFor("hardware", failing), static_cast<GpuContext*>(&gpu), &seen), 0);
  ResetDisplayDrivers();
  // Twice: the default device the program opens at its start is the hardware one, and so is the
  // choice made in the setup dialog.
  EXPECT_EQ(seen.messages.size(), 2u);
  for (const std::string& message : seen.messages)
    EXPECT_NE(message.find("Switching to software rasterizer."), std::string::npos) << message;
  EXPECT_FALSE(seen.drewOnGpu);

  // The program falls back on the software device in a window, as it opens by default.
  const std::filesystem::path software = FreshFolder("velmora-fallback-software");
  EXPECT_EQ(RunDemo(OptionsFor("software", software)), 0);
  const Frame fallen = ReadFrame(failing / ShotName(kMoment)), reference = ReadFrame(software / ShotName(kMoment));
  ASSERT_GT(fallen.width, 0) << "no shot after the fallback";
  EXPECT_TRUE(fallen.rgb == reference.rgb) << "the frame after the fallback is not the software device's";
}

}  // namespace
