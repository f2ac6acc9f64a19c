/*
 * Checks the composed song from three sides: the raw bytes of the file, what libopenmpt makes of
 * it, and the parts that build it. The tests of the finished song share one composed file, and
 * those that play it open a module of their own, because reading and seeking move the play
 * position. Loudness is judged by RMS over rendered samples. The remaining tests call the
 * instruments, the note parser and the arrangement directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <libopenmpt/libopenmpt.hpp>
#include <string>

#include "tools/media/arrangement.h"
#include "tools/media/instruments.h"
#include "tools/media/song.h"

namespace {

constexpr int kRate = 48000;

// The song is composed once for all the tests below.
const std::vector<uint8_t>& SongFile() {
  static const std::vector<uint8_t> file = media::ComposeSong();
  return file;
}

// Little-endian: bytes 04 01 give 0x04 | 0x01 << 8 = 0x0104. There is no bounds check, so at + 1
// must lie inside b.
uint16_t Read16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// RMS level of each stretch of the song, rendering it once from the start.
std::vector<double> RenderLevels(openmpt::module& module, const std::vector<double>& boundaries) {
  std::vector<double> levels;
  std::vector<float> buffer(2 * 4096);
  double position = 0;
  for (size_t i = 0; i + 1 < boundaries.size(); ++i) {
    double sum = 0;
    size_t count = 0;
    while (position < boundaries[i + 1]) {
      // The added frame keeps the request above zero: with 0.00001 s left, 0.48 truncates to 0 and
      // becomes 1. The small overshoot stays in position, so it shortens the next stretch instead
      // of piling up.
      const size_t want = std::min<size_t>(4096, size_t((boundaries[i + 1] - position) * kRate) + 1);
      const size_t n = module.read_interleaved_stereo(kRate, want, buffer.data());
      // The module has ended. Only this stretch's loop stops; a later one reads nothing either and
      // gets level 0.
      if (n == 0) break;
      for (size_t k = 0; k < 2 * n; ++k) {
        sum += double(buffer[k]) * buffer[k];
        EXPECT_LE(std::abs(buffer[k]), 1.0f) << "clipping near " << position << " s";
      }
      count += 2 * n;
      position += double(n) / kRate;
    }
    levels.push_back(count ? std::sqrt(sum / double(count)) : 0.0);
  }
  return levels;
}

TEST(MediaMusic, FileStartsWithAnXmHeader) {
  const std::vector<uint8_t>& file = SongFile();
  ASSERT_GT(file.size(), 336u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 17), "Extended Module: ");
  EXPECT_EQ(file[37], 0x1A);
  EXPECT_EQ(Read16(file, 58), 0x0104);
  EXPECT_EQ(Read16(file, 68) % 2, 0) << "channel count";
  EXPECT_EQ(Read16(file, 74) & 1, 1) << "linear frequency table";
}

TEST(MediaMusic, LoadsInLibopenmptWithTheIntendedShape) {
  openmpt::module module(SongFile());
  const double duration = module.get_duration_seconds();
  EXPECT_GE(duration, 165.0);
  EXPECT_LE(duration, 210.0);
  EXPECT_GT(module.get_num_patterns(), 1);
  EXPECT_EQ(module.get_num_instruments(), int(media::kInstrumentCount));
  const int restart = Read16(SongFile(), 66);
  EXPECT_GT(restart, 0) << "the loop is the final section, not the whole song";
  EXPECT_LT(restart, module.get_num_orders());
}

TEST(MediaMusic, EveryScenePartIsAudibleAndNothingClips) {
  openmpt::module module(SongFile());
  // The scene changes of the demo, in seconds; the last part runs to the end of the song.
  const std::vector<double> parts = {0, 16, 70, 85, 110, 135, 140, 160, 190, module.get_duration_seconds()};
  const std::vector<double> levels = RenderLevels(module, parts);
  ASSERT_EQ(levels.size(), parts.size() - 1);
  for (size_t i = 0; i < levels.size(); ++i) EXPECT_GT(levels[i], 0.01) << "from " << parts[i] << " s";
  // A calm opening: quieter than the flight that follows.
  EXPECT_LT(levels[0], 0.7 * levels[1]);
}

TEST(MediaMusic, KeepsPlayingAfterTheEndByLoopingItsLastSection) {
  openmpt::module module(SongFile());
  module.set_repeat_count(-1);
  const double duration = module.get_duration_seconds();
  module.set_position_seconds(duration - 2.0);
  std::vector<float> buffer(2 * kRate * 6);
  // Starting 2 s before the end, 6 s of sound reach about 4 s past it; without the repeat the read
  // would come back short.
  const size_t n = module.read_interleaved_stereo(kRate, size_t(kRate) * 6, buffer.data());
  ASSERT_EQ(n, size_t(kRate) * 6);
  double after = 0;
  // The sum starts 3 s in, about 1 s after the end, so the ending itself cannot pass for the loop.
  // With two channels that is index 288000 of 576000.
  for (size_t k = 2 * size_t(kRate) * 3; k < 2 * n; ++k) after += double(buffer[k]) * buffer[k];
  EXPECT_GT(std::sqrt(after / double(2 * n - 2 * size_t(kRate) * 3)), 0.01);
}

TEST(MediaMusic, LoopedInstrumentsJoinWithoutAStep) {
  for (const media::XmInstrument& instrument : media::MakeInstruments()) {
    const media::XmSample& s = instrument.sample;
    if (s.loopLength == 0) continue;
    ASSERT_LE(size_t(s.loopStart) + s.loopLength, s.data.size()) << instrument.name;
    int largestStep = 0;
    for (size_t i = s.loopStart; i + 1 < size_t(s.loopStart) + s.loopLength; ++i)
      largestStep = std::max(largestStep, std::abs(s.data[i + 1] - s.data[i]));
    // The loop jumps from its last sample back to its first. For 0, 3, 5, 2 the inner steps are 3,
    // 2 and 3, and the seam is 2, which passes.
    const int seam = std::abs(s.data[s.loopStart] - s.data[s.loopStart + s.loopLength - 1]);
    EXPECT_LE(seam, largestStep) << instrument.name;
  }
}

// Notes count semitones from C0 = 1: A4 is 12 * 4 + 9 + 1 = 58. The result is 0 for an unknown
// letter, a missing octave or, with Cb0, a pitch below the lowest.
TEST(MediaMusic, NoteNamesParse) {
  const std::pair<const char*, int> cases[] = {
      {"C4", 49}, {"A4", 58}, {"C#5", 62}, {"Bb1", 23}, {"B7", 96}, {"C0", 1}, {"H2", 0}, {"C", 0}, {"Cb0", 0},
  };
  for (const auto& [name, note] : cases) EXPECT_EQ(media::ParseNote(name), note) << name;
}

TEST(MediaMusic, PhrasesPlaceNotesRestsGlidesAndVibrato) {
  media::Arrangement song(2);
  song.AddSection({16});
  // The lengths after the colons add up to the returned row: 3 + 2 + 3 + 8 = 16. The parts
  // therefore start at rows 0, 3, 5 and 8.
  EXPECT_EQ(song.Phrase(0, 1, 7, 40, "D5:3 r:2 ^F5:3 A5:8~"), 16);
  EXPECT_EQ(song.At(0, 1).note, media::ParseNote("D5"));
  EXPECT_EQ(song.At(0, 1).instrument, 7);
  EXPECT_EQ(song.At(0, 1).volume, 0x10 + 40);
  EXPECT_EQ(song.At(3, 1).note, media::kNoteOff);
  EXPECT_EQ(song.At(5, 1).note, media::ParseNote("F5"));
  EXPECT_EQ(song.At(5, 1).instrument, 0) << "a glide keeps the sounding note";
  EXPECT_EQ(song.At(5, 1).effect, 0x3);
  EXPECT_EQ(song.At(8, 1).effect, 0);
  EXPECT_EQ(song.At(11, 1).effect, 0x4) << "vibrato from the fourth row of the note";
  EXPECT_EQ(song.At(0, 0), media::XmCell{});
}

TEST(MediaMusic, PatternsAreCutAtSectionsAndReused) {
  media::Arrangement song(2);
  song.AddSection({16, 16, 16, 16, 16});  // 80 rows: 64 + 16
  song.AddSection({16, 8});
  song.Note(0, 0, 49, 1);
  // The argument is a section number, while restartPosition is an order: section 0 fills orders 0
  // and 1, so section 1 begins at order 2.
  const media::XmModule module = song.ToModule(1);
  ASSERT_EQ(module.orders.size(), 3u);
  EXPECT_EQ(module.patterns[module.orders[0]].rows, 64);
  EXPECT_EQ(module.patterns[module.orders[1]].rows, 16);
  EXPECT_EQ(module.patterns[module.orders[2]].rows, 24);
  EXPECT_EQ(module.restartPosition, 2);
  EXPECT_EQ(module.patterns.size(), 3u);

  media::Arrangement twice(1);
  twice.AddSection({64});
  twice.AddSection({64});
  EXPECT_EQ(twice.ToModule(0).patterns.size(), 1u) << "identical patterns are stored once";
}

}  // namespace
