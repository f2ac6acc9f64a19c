/*
 * Checks the FSOUND and FMUSIC calls without audio hardware: a pulled output stands where a device
 * would be, and the tests fetch the mixed samples themselves through RenderMusicSamples. The
 * fixture writes a square wave module into a temporary folder and puts the library's global
 * settings back to known values. A typical test then runs FSOUND_Init, Load, FMUSIC_PlaySong and
 * Render, and judges the samples with Peak, Silent or HalfPeriods. Output type, driver and buffer
 * size have to be set before FSOUND_Init, while mixer and volume may change during playback. Plain
 * TESTs cover the functions that need no installed output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/audio_output.h"
#include "platform/sound/fmod.h"
#include "platform/sound/music_module.h"
#include "platform/sound/pulled_audio_output.h"
#include "support/temporary_folder.h"
#include "support/xm_writer.h"

namespace {

// 8000 is also the lower edge of what FSOUND_Init takes: a later test expects 7999 to be refused.
constexpr int kDialogRates[] = {48000, 44000, 22000, 11000, 8000};

int Peak(const std::vector<std::int16_t>& samples) {
  int peak = 0;
  // Widening to int before abs keeps -32768 representable: its magnitude, 32768, does not fit in
  // 16 bits.
  for (const std::int16_t sample : samples) peak = std::max(peak, std::abs(int{sample}));
  return peak;
}

bool Silent(const std::vector<std::int16_t>& samples) {
  // An empty vector counts as silent too, so callers have to render at least one frame for the
  // result to mean something.
  return std::all_of(samples.begin(), samples.end(), [](std::int16_t sample) { return sample == 0; });
}

// Swings of the left channel from clearly above zero to clearly below and back.
int HalfPeriods(const std::vector<std::int16_t>& samples, int threshold) {
  int changes = 0;
  int side = 0;
  for (std::size_t i = 0; i < samples.size(); i += kMusicChannels) {
    // Samples within the threshold on either side count as neither, so ripple around zero adds no
    // swings. With threshold 500, the run 900, 300, -200, 700, -900 gives one change, not three.
    const int now = samples[i] > threshold ? 1 : samples[i] < -threshold ? -1 : 0;
    if (now != 0 && now != side) {
      // The first side reached is only the starting point, so a tone with 522 half periods may
      // count as 521.
      if (side != 0) ++changes;
      side = now;
    }
  }
  return changes;
}

// The library as the program finds it after a host has installed one pulled output.
class SoundLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // The output and its type go in before the driver is chosen, because the driver count is 0
    // with no output installed or under NOSOUND. The settings are global and other tests change
    // them, hence the reset for each test.
    SetAudioOutput(&output);
    FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND);
    FSOUND_SetDriver(0);
    FSOUND_SetMixer(FSOUND_MIXER_QUALITY_AUTODETECT);
    FSOUND_SetSFXMasterVolume(255);
    modulePath = folder.path + "/square.xm";
    ASSERT_TRUE(WriteBytes(modulePath, SquareWaveModule()));
  }
  void TearDown() override {
    // Songs go first, then the library lets go of the output, which is a member of this fixture
    // and is destroyed soon after.
    for (FMUSIC_MODULE* song : songs) FMUSIC_FreeSong(song);
    SetAudioOutput(nullptr);
  }

  FMUSIC_MODULE* Load(const std::string& path) {
    FMUSIC_MODULE* song = FMUSIC_LoadSong(path.c_str());
    // Whatever is listed here is freed by TearDown, so a test that frees a loaded song itself must
    // take it off the list first.
    if (song) songs.push_back(song);
    return song;
  }
  std::vector<std::int16_t> Render(std::size_t frames, std::size_t* rendered = nullptr) {
    // The non-zero fill shows whether the renderer really wrote: a buffer left untouched would
    // fail Silent. The size is in samples, while RenderMusicSamples takes frames.
    std::vector<std::int16_t> samples(frames * kMusicChannels, 0x5555);
    const std::size_t count = RenderMusicSamples(samples.data(), frames);
    if (rendered) *rendered = count;
    return samples;
  }

  TemporaryFolder folder;
  // The name given here is what FSOUND_GetDriverName(0) is expected to return.
  PulledAudioOutput output{"Capture"};
  std::string modulePath;
  std::vector<FMUSIC_MODULE*> songs;
};

TEST_F(SoundLibrary, PlaysTheModuleAtEachRateTheDialogOffers) {
  for (const int rate : kDialogRates) {
    SCOPED_TRACE(rate);
    ASSERT_TRUE(FSOUND_Init(rate, 32, 0));
    EXPECT_EQ(output.Rate(), rate);
    FMUSIC_MODULE* song = Load(modulePath);
    ASSERT_NE(song, nullptr);
    ASSERT_TRUE(FMUSIC_PlaySong(song));

    std::size_t rendered = 0;
    // As many frames as the rate make exactly one second, so the swings counted below can be read
    // as twice the frequency in Hz.
    const std::vector<std::int16_t> second = Render(rate, &rendered);
    EXPECT_EQ(rendered, static_cast<std::size_t>(rate));
    EXPECT_GT(Peak(second), 2000);
    // C-4 of a 32-sample square wave is about 261 Hz, whatever the rate it is rendered at.
    EXPECT_NEAR(HalfPeriods(second, 500), 2 * 261, 6);

    // An open device refuses another FSOUND_Init, so the next rate needs this close. The songs
    // stay loaded until TearDown.
    FSOUND_Close();
    EXPECT_FALSE(output.IsOpen());
  }
}

TEST_F(SoundLibrary, EveryMixerPlaysAndIsReportedBack) {
  ASSERT_TRUE(FSOUND_Init(44000, 32, 0));
  FMUSIC_MODULE* song = Load(modulePath);
  ASSERT_TRUE(FMUSIC_PlaySong(song));
  // Relies on the mixer constants being consecutive. The mixer is switched while the song plays,
  // which the library allows, unlike a change of output or driver.
  for (int mixer = FSOUND_MIXER_AUTODETECT; mixer <= FSOUND_MIXER_QUALITY_FPU_VOLUMERAMP; ++mixer) {
    EXPECT_TRUE(FSOUND_SetMixer(mixer));
    EXPECT_EQ(FSOUND_GetMixer(), mixer);
    EXPECT_GT(Peak(Render(4400)), 2000) << mixer;
  }
  EXPECT_FALSE(FSOUND_SetMixer(9));
  EXPECT_FALSE(FSOUND_SetMixer(-1));
  // A refused number leaves the last accepted mixer in place.
  EXPECT_EQ(FSOUND_GetMixer(), FSOUND_MIXER_QUALITY_FPU_VOLUMERAMP);
}

TEST(MixerSettings, InterpolationAndRampingFollowTheMixerChosen) {
  struct Case {
    int mixer, taps, ramping;
  };
  for (const Case c : {Case{FSOUND_MIXER_AUTODETECT, 8, 0}, Case{FSOUND_MIXER_BLENDMODE, 1, 0},
                       Case{FSOUND_MIXER_MMXP5, 1, 0}, Case{FSOUND_MIXER_MMXP6, 1, 0},
                       Case{FSOUND_MIXER_QUALITY_AUTODETECT, 8, 0}, Case{FSOUND_MIXER_QUALITY_FPU, 2, 0},
                       Case{FSOUND_MIXER_QUALITY_MMXP5, 4, 0}, Case{FSOUND_MIXER_QUALITY_MMXP6, 4, 0},
                       Case{FSOUND_MIXER_QUALITY_FPU_VOLUMERAMP, 2, -1}}) {
    // The settings depend on the mixer number alone, so neither an output nor FSOUND_Init is
    // needed here.
    const MixerSettings settings = MixerSettingsFor(c.mixer);
    EXPECT_EQ(settings.interpolationTaps, c.taps) << c.mixer;
    EXPECT_EQ(settings.volumeRamping, c.ramping) << c.mixer;
  }
}

TEST_F(SoundLibrary, ReportsTheSettingsItWasGivenAndRefusesOthers) {
  // DSOUND comes last on purpose: the driver checks below need it, since NOSOUND reports no
  // drivers.
  for (const int type : {FSOUND_OUTPUT_NOSOUND, FSOUND_OUTPUT_WINMM, FSOUND_OUTPUT_A3D, FSOUND_OUTPUT_DSOUND}) {
    EXPECT_TRUE(FSOUND_SetOutput(type));
    EXPECT_EQ(FSOUND_GetOutput(), type);
  }
  EXPECT_FALSE(FSOUND_SetOutput(4));
  EXPECT_FALSE(FSOUND_SetOutput(-1));
  EXPECT_EQ(FSOUND_GetOutput(), FSOUND_OUTPUT_DSOUND);

  EXPECT_EQ(FSOUND_GetNumDrivers(), 1);
  EXPECT_STREQ(FSOUND_GetDriverName(0), "Capture");
  // An index out of range gives an empty string, not null, so callers can print the result without
  // a check.
  EXPECT_STREQ(FSOUND_GetDriverName(1), "");
  EXPECT_STREQ(FSOUND_GetDriverName(-1), "");
  EXPECT_FALSE(FSOUND_SetDriver(1));
  EXPECT_TRUE(FSOUND_SetDriver(0));
  EXPECT_EQ(FSOUND_GetDriver(), 0);

  for (const int volume : {0, 128, 255}) {
    EXPECT_TRUE(FSOUND_SetSFXMasterVolume(volume));
    EXPECT_EQ(FSOUND_GetSFXMasterVolume(), volume);
  }
  EXPECT_FALSE(FSOUND_SetSFXMasterVolume(256));
  EXPECT_FALSE(FSOUND_SetSFXMasterVolume(-1));
  EXPECT_EQ(FSOUND_GetSFXMasterVolume(), 255);

  // The refused values have to be tried while the device is closed. Once it is open every
  // FSOUND_Init fails, and these limits would no longer be what is tested.
  EXPECT_FALSE(FSOUND_Init(7999, 32, 0));
  EXPECT_FALSE(FSOUND_Init(44000, 0, 0));
  EXPECT_FALSE(output.IsOpen());
  // 24 differs from the 32 used elsewhere, so the count read back can only come from this call.
  ASSERT_TRUE(FSOUND_Init(44000, 24, 0));
  EXPECT_EQ(FSOUND_GetMaxChannels(), 24);
  // The device is open: what describes it can no longer change.
  EXPECT_FALSE(FSOUND_Init(44000, 32, 0));
  EXPECT_FALSE(FSOUND_SetOutput(FSOUND_OUTPUT_WINMM));
  EXPECT_FALSE(FSOUND_SetDriver(0));
  EXPECT_FALSE(FSOUND_SetBufferSize(200));
  EXPECT_EQ(FSOUND_GetOutput(), FSOUND_OUTPUT_DSOUND);
}

TEST_F(SoundLibrary, MasterVolumeScalesTheOutputFromSilenceToFullLevel) {
  ASSERT_TRUE(FSOUND_Init(48000, 32, 0));
  FMUSIC_MODULE* song = Load(modulePath);
  // Playing the song again restarts it, so sample i of each rendering belongs to the same moment
  // of the music and can be compared directly.
  const auto renderFromStart = [&](int volume) {
    FSOUND_SetSFXMasterVolume(volume);
    FMUSIC_PlaySong(song);
    return Render(4800);
  };
  const std::vector<std::int16_t> full = renderFromStart(255);
  const std::vector<std::int16_t> half = renderFromStart(128);
  const std::vector<std::int16_t> none = renderFromStart(0);

  EXPECT_GT(Peak(full), 2000);
  // Repeating full volume after 128 and 0 must give identical samples. This shows that rendering
  // is repeatable, which the comparison below depends on, and that earlier volumes leave no trace.
  EXPECT_EQ(renderFromStart(255), full);
  // Multiplying before dividing keeps the precision, and the division truncates toward zero: 3000
  // becomes 384000 / 255 = 1505, and -3000 becomes -1505. ASSERT stops at the first mismatch
  // instead of reporting thousands.
  for (std::size_t i = 0; i < full.size(); ++i) ASSERT_EQ(half[i], full[i] * 128 / 255) << i;
  EXPECT_TRUE(Silent(none));
}

TEST_F(SoundLibrary, MissingOrBrokenModulesGiveNoneAndNoneIsSilent) {
  const std::vector<std::uint8_t> module = SquareWaveModule();
  const std::string text = "Extended Module: but nothing after the name";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // These fail at different depths: no bytes at all, a plausible opening text with nothing usable
  // behind it, and the first 60 bytes of a module that loads when complete.
  const Case cases[] = {
      {"empty.xm", {}},
      {"text.xm", std::vector<std::uint8_t>(text.begin(), text.end())},
      {"header-only.xm", std::vector<std::uint8_t>(module.begin(), module.begin() + 60)},
  };

  ASSERT_TRUE(FSOUND_Init(44000, 32, 0));
  EXPECT_EQ(FMUSIC_LoadSong((folder.path + "/missing.xm").c_str()), nullptr);
  EXPECT_EQ(FMUSIC_LoadSong(nullptr), nullptr);
  EXPECT_EQ(FMUSIC_LoadSong(folder.path.c_str()), nullptr);
  for (const Case& c : cases) {
    const std::string path = folder.path + "/" + c.name;
    ASSERT_TRUE(WriteBytes(path, c.bytes));
    EXPECT_EQ(FMUSIC_LoadSong(path.c_str()), nullptr) << c.name;
  }

  EXPECT_FALSE(FMUSIC_PlaySong(nullptr));
  std::size_t rendered = 1;
  // With nothing playing the frame count is 0, yet the whole buffer must still be overwritten with
  // zeros.
  EXPECT_TRUE(Silent(Render(1000, &rendered)));
  EXPECT_EQ(rendered, 0u);
}

// A bare name is looked for where a person may have put it, then where the build and the install
// put it; a name with a folder only there.
TEST(ModulePlaces, ABareNameIsLookedForFromTheCurrentFolderToTheInstalledOne) {
  const std::filesystem::path current = std::filesystem::current_path();
  const std::vector<std::filesystem::path> bare = ModulePlaces("Song.xm", "/opt/demo/bin");
  // The order is part of the check. Paths compare element by element, so the share folder must
  // come out already resolved: /opt/demo/bin/../share would not be equal.
  const std::vector<std::filesystem::path> expected = {current / "Song.xm", "/opt/demo/bin/Song.xm",
                                                       "/opt/demo/bin/generated/Song.xm",
                                                       "/opt/demo/share/velmora/Song.xm"};
  EXPECT_EQ(bare, expected);
  EXPECT_EQ(ModulePlaces("music/Song.xm", "/opt/demo/bin"), std::vector<std::filesystem::path>{"music/Song.xm"});
  // Without a program folder there is nothing to build the list from, and the name stays relative
  // as given.
  EXPECT_EQ(ModulePlaces("Song.xm", ""), std::vector<std::filesystem::path>{"Song.xm"});
}

// What the program is told when it has to play without its music: where it looked, or which file
// it found and could not use.
TEST_F(SoundLibrary, AModuleThatCannotBeOpenedSaysWhyAndWhere) {
  const std::string broken = folder.path + "/broken.xm";
  ASSERT_TRUE(WriteBytes(broken, {'n', 'o', 't', ' ', 'x', 'm'}));
  const std::string empty = folder.path + "/empty.xm";
  ASSERT_TRUE(WriteBytes(empty, {}));
  // Three outcomes are told apart: no such file, a file with content that is no module, and an
  // empty file, which counts as unreadable rather than broken.
  const struct {
    std::string name;
    std::string problem;
  } cases[] = {
      {folder.path + "/missing.xm", "missing.xm is not in " + folder.path},
      {broken, broken + " is not a module that can be played"},
      {empty, empty + " cannot be read"},
  };
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_EQ(OpenModuleFile(c.name.c_str(), &problem), nullptr) << c.name;
    EXPECT_EQ(problem, c.problem);
  }
  std::string problem;
  EXPECT_EQ(OpenModuleFile("velmora-no-such-song.xm", &problem), nullptr);
  // Searching backwards from position 0 can only match at the start, so this tests a prefix. The
  // trailing comma shows that further places follow the current folder.
  EXPECT_EQ(problem.rfind("velmora-no-such-song.xm is not in " + std::filesystem::current_path().string() + ", ", 0), 0u)
      << problem;
  EXPECT_NE(problem.find("/share/velmora"), std::string::npos) << problem;
}

TEST_F(SoundLibrary, NoSoundOpensNoDeviceAndStaysSilent) {
  ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
  EXPECT_EQ(FSOUND_GetNumDrivers(), 0);
  EXPECT_EQ(FSOUND_GetMaxChannels(), 0);
  // Under NOSOUND, Init and PlaySong succeed although no device opens, so the caller needs no
  // special case. With no output installed, as in the next test, both fail.
  ASSERT_TRUE(FSOUND_Init(44000, 32, 0));
  EXPECT_FALSE(output.IsOpen());
  FMUSIC_MODULE* song = Load(modulePath);
  EXPECT_TRUE(FMUSIC_PlaySong(song));
  EXPECT_TRUE(Silent(Render(4400)));
}

TEST_F(SoundLibrary, WithoutAnAudioDeviceTheProgramRunsSilent) {
  SetAudioOutput(nullptr);
  EXPECT_EQ(FSOUND_GetNumDrivers(), 0);
  EXPECT_STREQ(FSOUND_GetDriverName(0), "");
  EXPECT_EQ(FSOUND_GetMaxChannels(), 0);
  EXPECT_FALSE(FSOUND_Init(44000, 32, 0));
  // Loading needs no device, only playing does.
  FMUSIC_MODULE* song = Load(modulePath);
  ASSERT_NE(song, nullptr);
  EXPECT_FALSE(FMUSIC_PlaySong(song));
  EXPECT_TRUE(Silent(Render(4400)));
}

// The order in which the program starts its music on the loading screen.
TEST_F(SoundLibrary, TheStartUpSequencePlaysTheMusic) {
  ASSERT_EQ(FSOUND_GetOutput(), FSOUND_OUTPUT_DSOUND);
  EXPECT_STREQ(FSOUND_GetDriverName(0), "Capture");
  // Before FSOUND_Init the music unit is null and SetActive refuses it, so this call does not mute
  // the music expected at the end.
  FSOUND_DSP_SetActive(FSOUND_DSP_GetMusicUnit(), FALSE);
  // Has to precede FSOUND_Init, as the buffer size is fixed once the device is open.
  EXPECT_TRUE(FSOUND_SetBufferSize(200));
  EXPECT_GE(FSOUND_GetMaxChannels(), 1);
  EXPECT_TRUE(FSOUND_Init(44000, 32, 0));
  FMUSIC_MODULE* song = Load(modulePath);
  EXPECT_TRUE(FMUSIC_PlaySong(song));
  EXPECT_TRUE(FMUSIC_IsPlaying(song));
  EXPECT_GT(Peak(Render(4400)), 2000);
}

TEST_F(SoundLibrary, TheMusicUnitExistsWhileInitialisedAndSilencesMusicWhenInactive) {
  EXPECT_EQ(FSOUND_DSP_GetMusicUnit(), nullptr);
  EXPECT_FALSE(FSOUND_DSP_SetActive(nullptr, FALSE));
  ASSERT_TRUE(FSOUND_Init(44000, 32, 0));
  FSOUND_DSPUNIT* unit = FSOUND_DSP_GetMusicUnit();
  ASSERT_NE(unit, nullptr);
  EXPECT_TRUE(FSOUND_DSP_GetActive(unit));
  FMUSIC_PlaySong(Load(modulePath));
  EXPECT_TRUE(FSOUND_DSP_SetActive(unit, FALSE));
  EXPECT_TRUE(Silent(Render(4400)));
  // Deactivating only mutes: the song is heard again without another PlaySong.
  EXPECT_TRUE(FSOUND_DSP_SetActive(unit, TRUE));
  EXPECT_GT(Peak(Render(4400)), 2000);
}

TEST_F(SoundLibrary, StoppedFreedAndUnknownSongsAreRefusedWithoutHarm) {
  ASSERT_TRUE(FSOUND_Init(44000, 32, 0));
  FMUSIC_MODULE* first = Load(modulePath);
  FMUSIC_MODULE* second = Load(modulePath);
  ASSERT_TRUE(FMUSIC_PlaySong(first));
  ASSERT_TRUE(FMUSIC_PlaySong(second));
  // One song plays at a time, so starting the second ends the first.
  EXPECT_FALSE(FMUSIC_IsPlaying(first));
  EXPECT_TRUE(FMUSIC_IsPlaying(second));

  EXPECT_TRUE(FMUSIC_StopSong(second));
  EXPECT_TRUE(Silent(Render(1000)));

  ASSERT_TRUE(FMUSIC_PlaySong(first));
  // Both songs are freed by hand below, and TearDown must not free them again.
  songs.clear();
  EXPECT_TRUE(FMUSIC_FreeSong(first));
  EXPECT_TRUE(Silent(Render(1000)));
  // The handle is stale from here on, and freeing or playing it must be refused. Loading a song
  // before these calls could reuse its address and spoil the check.
  EXPECT_FALSE(FMUSIC_FreeSong(first));
  EXPECT_FALSE(FMUSIC_PlaySong(first));
  EXPECT_FALSE(FMUSIC_StopSong(nullptr));
  EXPECT_TRUE(FMUSIC_FreeSong(second));

  // Closing stops the music; after a new Init the song must be played again.
  FMUSIC_MODULE* third = Load(modulePath);
  ASSERT_TRUE(FMUSIC_PlaySong(third));
  FSOUND_Close();
  // The song outlives the close and only its playback ends, so the handle can still be queried.
  EXPECT_FALSE(FMUSIC_IsPlaying(third));
  ASSERT_TRUE(FSOUND_Init(44000, 32, 0));
  EXPECT_TRUE(Silent(Render(1000)));
}

TEST_F(SoundLibrary, AnAudioThreadMayPullWhileTheProgramChangesTheMusic) {
  ASSERT_TRUE(FSOUND_Init(48000, 32, 0));
  // Atomic because one thread writes it while the other reads it.
  std::atomic<bool> stop = false;
  std::thread audio([&] {
    std::vector<std::int16_t> buffer(512 * kMusicChannels);
    while (!stop) RenderMusicSamples(buffer.data(), 512);
  });
  // There is nothing to compare here: the test passes by running to its end. Keep ASSERT macros
  // out of this loop, since an early return would destroy a thread not yet joined and terminate
  // the program.
  for (int round = 0; round < 20; ++round) {
    // Loaded directly, not through Load, because each round frees its own song.
    FMUSIC_MODULE* song = FMUSIC_LoadSong(modulePath.c_str());
    FMUSIC_PlaySong(song);
    FSOUND_SetMixer(round % 9);
    // Stays within the accepted 0 to 255: the last round gives 19 * 12 = 228.
    FSOUND_SetSFXMasterVolume(round * 12);
    FMUSIC_FreeSong(song);
  }
  stop = true;
  audio.join();
}

TEST(PulledAudioOutput, IntervalsAddUpToTheRate) {
  struct Case {
    int rate, intervals;
  };
  for (const Case c : {Case{48000, 60}, Case{44000, 60}, Case{22000, 60}, Case{11000, 60}, Case{8000, 60}}) {
    std::size_t total = 0;
    // Three seconds of intervals, so that a remainder lost or counted twice from one second to the
    // next would show in the total.
    for (std::uint64_t index = 0; index < 3 * static_cast<std::uint64_t>(c.intervals); ++index) {
      const std::size_t frames = FramesInInterval(c.rate, index, c.intervals);
      // 44000 / 60 is 733 with a remainder, so an interval may hold 733 or 734 frames but no more,
      // and 180 of them must add up to 132000.
      EXPECT_LE(frames, static_cast<std::size_t>(c.rate / c.intervals + 1));
      total += frames;
    }
    EXPECT_EQ(total, 3u * static_cast<std::size_t>(c.rate)) << c.rate;
  }
  // 48000 divides evenly by 60, so even a high index gives exactly 800. A rate of 0 gives no
  // frames.
  EXPECT_EQ(FramesInInterval(48000, 12345, 60), 800u);
  EXPECT_EQ(FramesInInterval(0, 1, 60), 0u);
}

}  // namespace
