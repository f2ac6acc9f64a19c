// The whole program, run headless on its real resources.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/demo_app.h"
#include "app/velmora_main.h"
#include "platform/host/headless_run.h"
#include "platform/sound/fmod.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_system.h"

namespace {

int RunDemo(const HostOptions& options) {
  HeadlessRun run(options);
  EXPECT_TRUE(run.Begin());
  InstallHost(&run);
  char commandLine[] = "";
  const int exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
  FSOUND_Close();
  InstallHost(nullptr);
  EXPECT_TRUE(run.Finish());
  return exitCode;
}

// Width and height from a PNG file's header.
std::pair<int, int> PngSize(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  auto big = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
  return {big(16), big(20)};
}

TEST(DemoRun, AWindowedRunReachesTheTunnelAfterSixteenSecondsAndEndsByEscape) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "velmora-demo-run";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);  // no music here: the demo runs silent

  HostOptions options;
  options.headless = true;
  options.window = true;
  options.until = 16.5;
  options.shots = {1.0, 16.2};
  options.outputFolder = (folder / "shots").string();

  EXPECT_EQ(RunDemo(options), 0);
  EXPECT_EQ(ActiveSceneIndex, 3);
  EXPECT_GE(ScheduleTicks, 160.0f);
  EXPECT_LT(ScheduleTicks, 170.0f);
  for (const char* shot : {"shot-1.png", "shot-16.2.png"})
    EXPECT_EQ(PngSize(folder / "shots" / shot), std::make_pair(640, 480)) << shot;
}

}  // namespace
