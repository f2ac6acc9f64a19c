// The whole program, run headless on its real resources.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/demo_app.h"
#include "app/velmora_main.h"
#include "platform/host/headless_run.h"
#include "platform/sound/fmod.h"
#include "platform/sound/music_module.h"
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
#include "setup/setup_dialog.h"

#include "demo_runs.h"

namespace {

// A headless run in which the window is minimised and restored once, a few frames after the
// tunnel has taken over, as a person switching away and back would.
class MinimisingRun : public HeadlessRun {
 public:
  using HeadlessRun::HeadlessRun;

  void WindowShown(HWND shownWindow, const char* title, int width, int height, bool shown) override {
    window = shownWindow;
    HeadlessRun::WindowShown(shownWindow, title, width, height, shown);
  }
  void PresentFrame(const PixelTarget& frame, int screenX, int screenY) override {
    HeadlessRun::PresentFrame(frame, screenX, screenY);
    if (ActiveSceneIndex == 3 && ++tunnelFrames == 30) {
      PostMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0);
      PostMessageA(window, WM_SIZE, SIZE_RESTORED, (480 << 16) | 640);
    }
  }

 private:
  HWND window = nullptr;
  int tunnelFrames = 0;
};

TEST(DemoRun, AWindowedRunReachesTheTunnelAfterSixteenSecondsAndEndsByEscape) {
  const std::filesystem::path folder = FreshFolder("velmora-demo-run");
  std::filesystem::current_path(folder);  // no music here: the demo runs silent

  HostOptions options;
  options.headless = true;
  options.window = true;
  options.until = 16.5;
  options.shots = {1.0, 16.2};
  options.outputFolder = (folder / "shots").string();
  std::filesystem::create_directories(options.outputFolder);

  EXPECT_EQ(RunDemo(options), 0);
  EXPECT_EQ(ActiveSceneIndex, 3);
  EXPECT_GE(ScheduleTicks, 160.0f);
  EXPECT_LT(ScheduleTicks, 170.0f);
  for (const char* shot : {"shot-1.png", "shot-16.2.png"})
    EXPECT_EQ(PngSize(folder / "shots" / shot), std::make_pair(640, 480)) << shot;
}

// The display is reopened when the window comes back; the tunnel must go on drawing with its
// own states and textures on the new device, exactly as if nothing had happened.
TEST(DemoRun, TheSceneDrawsAsBeforeAfterTheWindowIsMinimisedAndRestored) {
  const std::filesystem::path folder = FreshFolder("velmora-demo-restore");
  std::filesystem::current_path(folder);

  HostOptions options;
  options.headless = true;
  options.window = true;
  options.until = 19.5;
  options.shots = {18.0, 19.0};
  options.outputFolder = (folder / "uninterrupted").string();
  std::filesystem::create_directories(options.outputFolder);
  ASSERT_EQ(RunDemo(options), 0);
  options.outputFolder = (folder / "restored").string();
  std::filesystem::create_directories(options.outputFolder);
  ASSERT_EQ(RunDemo<MinimisingRun>(options), 0);
  EXPECT_EQ(ActiveSceneIndex, 3);

  for (const char* shot : {"shot-18.png", "shot-19.png"}) {
    const std::string uninterrupted = FileBytes(folder / "uninterrupted" / shot);
    ASSERT_FALSE(uninterrupted.empty()) << shot;
    EXPECT_TRUE(uninterrupted == FileBytes(folder / "restored" / shot)) << shot;
  }
}

// A headless run whose display is reopened once at a demo time, as when the window comes back
// from the task bar, optionally at another size; it notes the scene clocks and the device's view
// and projection at a later demo time.
class ReopeningRun : public HeadlessRun {
 public:
  struct Sample {
    std::vector<float> clocks;
    D3DMATRIX view{}, projection{};
  };

  ReopeningRun(const HostOptions& options, double reopenAt, int newWidth, int newHeight, double sampleAt,
               Sample* sample = nullptr)
      : HeadlessRun(options), reopenAt(reopenAt), sampleAt(sampleAt), newWidth(newWidth), newHeight(newHeight),
        sample(sample) {}

  void WindowShown(HWND shownWindow, const char* title, int width, int height, bool shown) override {
    if (!window) window = shownWindow;
    HeadlessRun::WindowShown(shownWindow, title, width, height, shown);
  }
  void SongStarted() override {
    HeadlessRun::SongStarted();
    demoBegan = Microseconds();
  }
  void PresentFrame(const PixelTarget& frame, int screenX, int screenY) override {
    HeadlessRun::PresentFrame(frame, screenX, screenY);
    const double now = static_cast<double>(Microseconds() - demoBegan) / 1e6;
    if (demoBegan && !reopened && now >= reopenAt) {
      reopened = true;
      RECT client;
      GetClientRect(window, &client);
      const int width = newWidth ? newWidth : client.right, height = newHeight ? newHeight : client.bottom;
      SetWindowPlacement(window, 0, 0, width, height);
      PostMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0);
      PostMessageA(window, WM_SIZE, SIZE_RESTORED, (height << 16) | width);
    }
    if (demoBegan && sample && !sampled && now >= sampleAt) {
      sampled = true;
      sample->clocks = {OpeningClock, TunnelClock, AsteroidClock, LogoClock, MorphClock, DevilRingClock, HengeClock};
      CurrentApp->device->GetTransform(D3DTRANSFORMSTATE_VIEW, &sample->view);
      CurrentApp->device->GetTransform(D3DTRANSFORMSTATE_PROJECTION, &sample->projection);
    }
  }

 private:
  HWND window = nullptr;
  std::uint64_t demoBegan = 0;
  double reopenAt, sampleAt;
  int newWidth, newHeight;
  Sample* sample;
  bool reopened = false, sampled = false;
};

bool SameMatrix(const D3DMATRIX& a, const D3DMATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string ShotFile(double time) {
  char name[64];
  std::snprintf(name, sizeof name, "shot-%g.png", time);
  return name;
}

// Runs that show the demo from a moment of each scene, each beside the one whole run they must
// agree with: one moment in each scene shown, in schedule order, and one just after the ship takes
// over. The whole run writes the frames they are compared with.
class DemoMoments : public ::testing::Test {
 protected:
  static constexpr double kMoments[] = {5.0, 30.0, 78.0, 95.0, 120.0, 137.0, 150.0, 160.05, 175.0, 193.0};
  // Shots this long after each moment.
  static constexpr double kLater[] = {0.0, 0.25, 0.6, 1.0};

  static void SetUpTestSuite() {
    folder = FreshFolder("velmora-demo-moments");
    std::filesystem::copy_file(std::filesystem::path(VELMORA_GENERATED_DIR) / "Traumati.xm", folder / "Traumati.xm");
    std::filesystem::current_path(folder);
    HostOptions options = Options("whole");
    for (double moment : kMoments)
      for (double later : kLater) options.shots.push_back(moment + later);
    options.until = kMoments[std::size(kMoments) - 1] + kLater[std::size(kLater) - 1] + 0.1;
    wholeRunEnded = RunDemo(options) == 0;
  }

  static void TearDownTestSuite() {
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  void SetUp() override {
    ASSERT_TRUE(wholeRunEnded);
    std::filesystem::current_path(folder);
  }

  // A windowed run writing its shots into its own folder.
  static HostOptions Options(const std::string& name) {
    HostOptions options;
    options.headless = true;
    options.window = true;
    options.outputFolder = (folder / name).string();
    std::filesystem::create_directories(options.outputFolder);
    return options;
  }

  static void ExpectShotsOfTheWholeRun(const HostOptions& options, const std::string& what) {
    for (double time : options.shots) {
      const std::string whole = FileBytes(folder / "whole" / ShotFile(time));
      ASSERT_FALSE(whole.empty()) << ShotFile(time);
      EXPECT_TRUE(whole == FileBytes(std::filesystem::path(options.outputFolder) / ShotFile(time)))
          << what << ": " << ShotFile(time);
    }
  }

  static inline std::filesystem::path folder;
  static inline bool wholeRunEnded = false;
};

// The frames before a later start are computed without their pixels. What is shown from the start
// on, the frame shown at the start itself included, is what the whole run shows then.
TEST_F(DemoMoments, EveryLaterStartShowsTheFramesOfAWholeRun) {
  for (double moment : kMoments) {
    HostOptions options = Options("from-" + std::to_string(moment));
    options.start = moment;
    options.shots = {moment, moment + kLater[1]};
    options.until = moment + kLater[1] + 0.1;
    ASSERT_EQ(RunDemo(options), 0);
    ExpectShotsOfTheWholeRun(options, "started at " + std::to_string(moment));
  }
}

// When the display is opened again under a running scene, the scene goes on where it was, on the
// new device with the states the old one had: the frames after it are the whole run's.
TEST_F(DemoMoments, EverySceneGoesOnAsBeforeWhenTheDisplayIsReopened) {
  for (double moment : kMoments) {
    HostOptions options = Options("reopened-" + std::to_string(moment));
    options.start = moment;
    options.shots = {moment + kLater[2], moment + kLater[3]};
    options.until = moment + kLater[3] + 0.1;
    ASSERT_EQ(RunDemo<ReopeningRun>(options, moment + kLater[1], 0, 0, options.until), 0);
    ExpectShotsOfTheWholeRun(options, "reopened at " + std::to_string(moment + kLater[1]));
  }
}

// At another size the pictures differ, but the scene's clocks and camera go on as before.
TEST_F(DemoMoments, ASceneKeepsItsClocksAndCameraWhenTheWindowChangesSize) {
  for (double moment : {78.0, 120.0, 175.0}) {
    HostOptions options = Options("resized-" + std::to_string(moment));
    options.start = moment;
    options.shots = {moment + kLater[3]};
    options.until = moment + kLater[3] + 0.1;
    const double sampleAt = moment + kLater[3];
    ReopeningRun::Sample kept, resized;
    ASSERT_EQ(RunDemo<ReopeningRun>(options, 1e9, 0, 0, sampleAt, &kept), 0);
    ASSERT_EQ(RunDemo<ReopeningRun>(options, moment + kLater[1], 800, 600, sampleAt, &resized), 0);
    EXPECT_EQ(PngSize(std::filesystem::path(options.outputFolder) / ShotFile(moment + kLater[3])),
              std::make_pair(800, 600));
    ASSERT_EQ(kept.clocks.size(), 7u) << "no sample at " << sampleAt;
    EXPECT_EQ(kept.clocks, resized.clocks) << "at " << moment;
    EXPECT_TRUE(SameMatrix(kept.view, resized.view)) << "at " << moment;
    EXPECT_TRUE(SameMatrix(kept.projection, resized.projection)) << "at " << moment;
  }
}

// The stereo samples of a WAV file's data chunk.
std::vector<std::int16_t> WavSamples(const std::filesystem::path& path) {
  const std::string bytes = FileBytes(path);
  const size_t data = bytes.find("data", 12);
  if (data == std::string::npos) return {};
  std::vector<std::int16_t> samples((bytes.size() - data - 8) / 2);
  std::memcpy(samples.data(), bytes.data() + data + 8, samples.size() * 2);
  return samples;
}

// A run shown from a later moment computes the frames before it unseen: what it shows, writes and
// plays from then on is what a run from the beginning has at the same moment.
TEST(DemoRun, ARunStartedLaterShowsWhatAWholeRunShowsFromThatMomentOn) {
  const std::filesystem::path folder = FreshFolder("velmora-demo-start");
  std::filesystem::current_path(folder);
  std::filesystem::copy_file(std::filesystem::path(VELMORA_GENERATED_DIR) / "Traumati.xm", folder / "Traumati.xm");

  HostOptions options;
  options.headless = true;
  options.window = true;
  options.until = 4.5;
  options.shots = {4.0};
  options.outputFolder = (folder / "whole").string();
  std::filesystem::create_directories(options.outputFolder);
  ASSERT_EQ(RunDemo(options), 0);

  options.start = 3.0;
  options.shots = {2.0, 4.0};
  options.outputFolder = (folder / "started").string();
  options.capturePath = (folder / "capture").string();
  std::filesystem::create_directories(options.outputFolder);
  ASSERT_EQ(RunDemo(options), 0);
  const int rate = OutputRate;

  const std::string whole = FileBytes(folder / "whole" / "shot-4.png");
  ASSERT_FALSE(whole.empty());
  EXPECT_TRUE(whole == FileBytes(folder / "started" / "shot-4.png"));
  EXPECT_FALSE(std::filesystem::exists(folder / "started" / "shot-2.png")) << "a shot before the start";

  // The capture holds the run from the start to the end: 1.5 s and the few frames Escape takes.
  int frames = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "capture"))
    frames += entry.path().extension() == ".png";
  EXPECT_GE(frames, 90);
  EXPECT_LE(frames, 96);

  // Its music begins where the song is after playing 3 s.
  FMUSIC_MODULE* song = OpenModuleFile((folder / "Traumati.xm").c_str());
  ASSERT_NE(song, nullptr);
  ApplyMixer(song, MixerSettingsFor(FSOUND_GetMixer()));
  RestartModule(song);
  WindModule(song, rate, 3.0);
  std::vector<std::int16_t> expected(static_cast<size_t>(rate) / 10 * 2);
  RenderModule(song, rate, expected.data(), expected.size() / 2);
  CloseModule(song);
  const std::vector<std::int16_t> captured = WavSamples(folder / "capture" / "music.wav");
  ASSERT_GE(captured.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), captured.begin()));
  EXPECT_NE(std::count(expected.begin(), expected.end(), 0), static_cast<long>(expected.size())) << "silence proves nothing";
}

// The mono samples at 8 kHz of a video's music, as ffmpeg decodes them.
std::vector<std::int16_t> DecodedMusic(const std::filesystem::path& video) {
  const std::string command = "ffmpeg -v error -i '" + video.string() + "' -vn -ac 1 -ar 8000 -f s16le -";
  std::vector<std::int16_t> samples;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    std::int16_t block[4096];
    while (const size_t count = std::fread(block, sizeof block[0], std::size(block), pipe))
      samples.insert(samples.end(), block, block + count);
    pclose(pipe);
  }
  return samples;
}

// The loading screen is captured before the music's output opens: its silence is written at the
// rate the music then plays at, so that the music starts in the video where the demo does at
// every rate the dialog offers, and lasts as long as the pictures.
TEST(DemoRun, ACapturesMusicStartsWithTheDemoAtEveryRate) {
  if (std::system("command -v ffmpeg > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg here";
  const std::filesystem::path folder = FreshFolder("velmora-demo-capture-rates");
  std::filesystem::current_path(folder);
  std::filesystem::copy_file(std::filesystem::path(VELMORA_GENERATED_DIR) / "Traumati.xm", folder / "Traumati.xm");

  std::vector<double> onsets, lengths;
  for (const int rate : {48000, 22000, 8000}) {
    SCOPED_TRACE(rate);
    HostOptions options;
    options.headless = true;
    options.window = true;
    options.until = 3.5;
    options.rate = rate;
    options.capturePath = (folder / ("music-" + std::to_string(rate) + ".mkv")).string();
    ASSERT_EQ(RunDemo(options), 0);
    const std::vector<std::int16_t> music = DecodedMusic(options.capturePath);
    const auto sound = std::find_if(music.begin(), music.end(), [](std::int16_t s) { return std::abs(s) > 200; });
    ASSERT_NE(sound, music.end()) << "no music in the capture";
    onsets.push_back(static_cast<double>(sound - music.begin()) / 8000);
    lengths.push_back(static_cast<double>(music.size()) / 8000);
  }
  // Within AAC's delay of 1024 samples, which is 0.13 s at 8 kHz; the loading screen lasts 3 s.
  EXPECT_GT(onsets[0], 3.0) << "the loading screen's silence";
  EXPECT_NEAR(onsets[1], onsets[0], 0.15);
  EXPECT_NEAR(onsets[2], onsets[0], 0.15);
  EXPECT_GT(lengths[0], 6.0) << "the run from the start to 3.5 s of demo time";
  EXPECT_NEAR(lengths[1], lengths[0], 0.15);
  EXPECT_NEAR(lengths[2], lengths[0], 0.15);
}

}  // namespace
