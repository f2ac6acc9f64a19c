#include <gtest/gtest.h>

#include "app/app_framework.h"
#include "app/velmora_main.h"
#include "platform/sound/audio_output.h"
#include "platform/sound/fmod.h"
#include "platform/sound/pulled_audio_output.h"
#include "platform/win32/window_internals.h"
#include "setup/setup_dialog.h"
#include "support/window_fixture.h"

namespace {

class LoadingScreenTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    window = MakeWindow();
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    OutputRate = 44000;
  }
  void TearDown() override {
    FSOUND_Close();
    SetAudioOutput(nullptr);
    WindowFixture::TearDown();
  }

  // True when the text row of a line drawn at y has ink.
  bool LineAt(int y) {
    const PixelTarget pixels = WindowClientPixels(window);
    for (int row = y + 3; row < y + 11; ++row)
      for (int x = 20; x < 300; ++x)
        if (ReadPixel(pixels, x, row).red < 128) return true;
    return false;
  }

  HWND window = nullptr;
  AppFramework app;
};

TEST_F(LoadingScreenTest, WithoutSoundTheLoadingLinesFollowTheHeader) {
  FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND);
  const std::uint64_t before = host.Microseconds();
  ShowLoadingScreen(app);
  EXPECT_LT(host.Microseconds() - before, 1000000u);  // no three-second pause
  for (const int y : {0, 15, 30, 45, 65, 80, 95, 115, 130, 145, 160}) EXPECT_TRUE(LineAt(y)) << y;
  EXPECT_FALSE(LineAt(175));
}

TEST_F(LoadingScreenTest, TheSoundReportPushesTheLinesDown) {
  struct Case {
    bool device;  // an audio output with channels
    int mixer;
    int top;      // where "preparing DirectX subsystem..." goes
  };
  const Case cases[] = {
      {true, FSOUND_MIXER_QUALITY_AUTODETECT, 240},
      {true, FSOUND_MIXER_AUTODETECT, 225},  // no mixer line
      {false, FSOUND_MIXER_QUALITY_FPU, 240},
  };
  for (const Case& c : cases) {
    PulledAudioOutput output("Speakers");
    SetAudioOutput(c.device ? &output : nullptr);
    FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND);
    FSOUND_SetMixer(c.mixer);
    std::fill_n(reinterpret_cast<std::uint32_t*>(WindowClientPixels(window).bits), 640 * 480, 0x00FFFFFFu);
    const std::uint64_t before = host.Microseconds();
    ShowLoadingScreen(app);
    EXPECT_GE(host.Microseconds() - before, 3000000u);  // the report stays for three seconds
    EXPECT_TRUE(LineAt(c.top)) << c.top;
    EXPECT_TRUE(LineAt(c.top + 80)) << c.top;  // "Init done"
    EXPECT_FALSE(LineAt(c.top + 95)) << c.top;
    // Below the channel count: empty with channels, the warning without.
    const int warning = c.top - 80;
    EXPECT_EQ(LineAt(warning), !c.device) << c.top;
    FSOUND_Close();
  }
}

// A device name longer than a line holds is cut at the line's end: only what was formatted is
// drawn (the sanitizer build sees a read past the line otherwise).
TEST_F(LoadingScreenTest, AnOverlongDeviceNameIsCutAtTheLineEnd) {
  PulledAudioOutput output(std::string(400, 'W'));
  SetAudioOutput(&output);
  FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND);
  FSOUND_SetMixer(FSOUND_MIXER_QUALITY_AUTODETECT);
  ShowLoadingScreen(app);
  EXPECT_TRUE(LineAt(110));  // the name's line, drawn as far as it goes
  EXPECT_TRUE(LineAt(240));
  FSOUND_Close();
}

}  // namespace
