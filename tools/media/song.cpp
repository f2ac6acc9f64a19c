#include "tools/media/song.h"

#include <map>
#include <string>

#include "tools/media/arrangement.h"
#include "tools/media/instruments.h"

// The song follows the demo's schedule at 120 beats a minute, 4 rows a beat, 8 rows a second:
//   0 s intro (8 bars) | 16 s tunnel (27) | 70 s asteroid (7.5) | 85 s logo (12.5)
//   110 s morph (12.5) | 135 s particles (2.5) | 140 s devil (10) | 160 s ship (15)
//   190 s henge (8, repeated until the demo ends)
// Half bars of two beats put the changes at 85 and 135 s on the beat.

namespace media {

namespace {

enum Channel {
  kKickChannel,
  kSnareChannel,
  kHatChannel,
  kCrashChannel,
  kFxChannel,
  kBassChannel,
  kPadChannel,  // three voices
  kArpChannel = kPadChannel + 3,
  kArpEcho,
  kLeadChannel,
  kLeadEcho,
  kBellChannel,
  kBellEcho,
  kTomChannel,
  kChannelCount
};

constexpr int kBar = 16, kBeat = 4, kHalfBar = 8;
constexpr uint8_t kEchoDelay = 3;  // a dotted eighth

struct Chord {
  uint8_t voices[3];  // around middle C
  uint8_t root;       // bass note
};

const Chord& ChordNamed(const std::string& name) {
  static const std::map<std::string, Chord> chords = {
      {"Dm", {{ParseNote("D4"), ParseNote("F4"), ParseNote("A4")}, ParseNote("D2")}},
      {"Bb", {{ParseNote("D4"), ParseNote("F4"), ParseNote("Bb4")}, ParseNote("Bb1")}},
      {"F", {{ParseNote("C4"), ParseNote("F4"), ParseNote("A4")}, ParseNote("F2")}},
      {"C", {{ParseNote("C4"), ParseNote("E4"), ParseNote("G4")}, ParseNote("C2")}},
      {"Gm", {{ParseNote("D4"), ParseNote("G4"), ParseNote("Bb4")}, ParseNote("G1")}},
      {"A", {{ParseNote("C#4"), ParseNote("E4"), ParseNote("A4")}, ParseNote("A1")}},
      {"Eb", {{ParseNote("Eb4"), ParseNote("G4"), ParseNote("Bb4")}, ParseNote("Eb2")}},
  };
  return chords.at(name);
}

// One section: where it starts, its bars' lengths and chords.
struct Section {
  int start;
  std::vector<int> rows;
  std::vector<std::string> chords;
  int BarRow(size_t bar) const {
    int r = start;
    for (size_t i = 0; i < bar; ++i) r += rows[i];
    return r;
  }
  int End() const { return BarRow(rows.size()); }
  const Chord& ChordAt(size_t bar) const { return ChordNamed(chords[bar]); }
};

class Composer {
 public:
  Arrangement song{kChannelCount};

  Section Add(const std::vector<std::string>& chords, const std::vector<int>& rows) {
    Section s{0, rows, chords};
    s.start = song.AddSection(rows);
    return s;
  }

  // --- drums -------------------------------------------------------------------------------
  enum class Groove { FourFloor, FourFloorOpen, Breakbeat, HalfTime, Heavy, Light, Driving };

  void Drums(int row, int rows, Groove groove, int level = 64) {
    auto v = [level](int x) { return x * level / 64; };
    for (int r = 0; r < rows; ++r) {
      const int at = row + r, beatRow = r % kBeat, barRow = r % kBar;
      switch (groove) {
        case Groove::FourFloor:
        case Groove::FourFloorOpen:
        case Groove::Driving:
          if (beatRow == 0) song.Note(at, kKickChannel, kC4, kKick, v(64));
          if (barRow == 4 || barRow == 12) song.Note(at, kSnareChannel, kC4, kClap, v(50));
          if (groove == Groove::Driving && (barRow == 14 || barRow == 15)) song.Note(at, kSnareChannel, kC4, kSnare, v(barRow == 14 ? 22 : 30));
          if (groove == Groove::FourFloorOpen && beatRow == 2) song.Note(at, kHatChannel, kC4, kOpenHat, v(34));
          else song.Note(at, kHatChannel, kC4, kClosedHat, v(beatRow == 2 ? 40 : (beatRow == 0 ? 26 : 16)));
          break;
        case Groove::Breakbeat:
          if (barRow == 0 || barRow == 6 || barRow == 10) song.Note(at, kKickChannel, kC4, kKick, v(barRow == 0 ? 64 : 54));
          if (barRow == 4 || barRow == 12) song.Note(at, kSnareChannel, kC4, kSnare, v(56));
          if (barRow == 15 || barRow == 7) song.Note(at, kSnareChannel, kC4, kSnare, v(18));
          song.Note(at, kHatChannel, kC4, barRow == 14 ? kOpenHat : kClosedHat, v(r % 2 == 0 ? 34 : 18));
          break;
        case Groove::HalfTime:
          if (barRow == 0 || barRow == 11) song.Note(at, kKickChannel, kC4, kKick, v(barRow == 0 ? 50 : 34));
          if (barRow == 8) song.Note(at, kSnareChannel, kC4, kSnare, v(36));
          if (r % 2 == 0) song.Note(at, kHatChannel, kC4, kClosedHat, v(beatRow == 2 ? 26 : 14));
          break;
        case Groove::Heavy:
          if (barRow == 0 || barRow == 3 || barRow == 8 || barRow == 11) song.Note(at, kKickChannel, kC4, kKick, v(64));
          if (barRow == 4 || barRow == 12) {
            song.Note(at, kSnareChannel, kC4, kSnare, v(60));
          }
          if (r % 2 == 0) song.Note(at, kHatChannel, kC4, beatRow == 2 ? kOpenHat : kClosedHat, v(beatRow == 2 ? 30 : 28));
          break;
        case Groove::Light:
          if (barRow == 0 || barRow == 8) song.Note(at, kKickChannel, kC4, kKick, v(52));
          if (barRow == 10) song.Note(at, kKickChannel, kC4, kKick, v(30));
          if (barRow == 12) song.Note(at, kSnareChannel, kC4, kClap, v(30));
          if (r % 2 == 0) song.Note(at, kHatChannel, kC4, kClosedHat, v(beatRow == 2 ? 30 : 16));
          break;
      }
    }
  }

  // Snare sixteenths swelling from `from` to `to`.
  void SnareRoll(int row, int rows, int from, int to, int step = 1) {
    for (int r = 0; r < rows; r += step) song.Note(row + r, kSnareChannel, kC4, kSnare, from + (to - from) * r / rows);
  }

  void TomFill(int row, int rows) {
    static const char* kNotes[] = {"G4", "E4", "C4", "A3", "G3", "E3", "C3", "A2"};
    for (int r = 0; r < rows; ++r)
      if (r % 2 == 0 || r >= rows - 4) song.Note(row + r, kTomChannel, ParseNote(kNotes[(r * 8) / rows]), kTom, 44 + r * 2);
  }

  void Impact(int row, bool withCrash = true) {
    song.Note(row, kFxChannel, kC4, kBoom, 56);
    if (withCrash) song.Note(row, kCrashChannel, kC4, kCrash, 48);
  }

  // A riser that ends exactly at `endRow`, sweeping across the stereo field.
  void Riser(int endRow) {
    const int start = endRow - 32;  // the sample lasts four seconds
    song.Note(start, kFxChannel, kC4, kRiser, 40, 0x8, 0x20);
    for (int r = 2; r < 32; r += 2) song.VolumeColumn(start + r, kFxChannel, 0xE3);  // pan slide right
  }

  // --- harmony -------------------------------------------------------------------------------
  // Holds each bar's chord on the three pad voices; a voice whose note stays is not struck again.
  void Pads(const Section& s, size_t firstBar, size_t lastBar, uint8_t instrument, int volume,
            const std::vector<int>& barVolumes = {}) {
    static const uint8_t kPans[3] = {0x50, 0x80, 0xB0};
    uint8_t held[3] = {0, 0, 0};
    for (size_t bar = firstBar; bar < lastBar; ++bar) {
      const Chord& chord = s.ChordAt(bar);
      const int vol = barVolumes.empty() ? volume : barVolumes[bar - firstBar];
      for (int voice = 0; voice < 3; ++voice) {
        const int row = s.BarRow(bar);
        if (held[voice] != chord.voices[voice] || !barVolumes.empty()) {
          song.Note(row, kPadChannel + voice, chord.voices[voice], instrument, vol, 0x8, kPans[voice]);
          held[voice] = chord.voices[voice];
        }
      }
    }
  }

  void PadsOff(int row) {
    for (int voice = 0; voice < 3; ++voice) song.KeyOff(row, kPadChannel + voice);
  }

  // Short chord hits, released after `length` rows.
  void Stabs(int row, const Chord& chord, const std::vector<int>& offsets, int length, int volume) {
    for (int offset : offsets)
      for (int voice = 0; voice < 3; ++voice) {
        song.Note(row + offset, kPadChannel + voice, chord.voices[voice] + 12, kPad, volume);
        song.KeyOff(row + offset + length, kPadChannel + voice);
      }
  }

  enum class BassLine { Whole, Rolling, Octaves, Syncopated, Pulse, Off };

  void Bass(const Section& s, size_t firstBar, size_t lastBar, BassLine line, int volume) {
    for (size_t bar = firstBar; bar < lastBar; ++bar) {
      const int row = s.BarRow(bar), rows = s.rows[bar];
      const uint8_t root = s.ChordAt(bar).root;
      for (int r = 0; r < rows; ++r) {
        const int beatRow = r % kBeat;
        switch (line) {
          case BassLine::Whole:
            if (r == 0) song.Note(row, kBassChannel, root, kBass, volume);
            break;
          case BassLine::Rolling:  // off the kick: three sixteenths a beat, the last an octave up
            if (beatRow == 0) song.KeyOff(row + r, kBassChannel);
            else song.Note(row + r, kBassChannel, beatRow == 3 ? root + 12 : root, kBass, beatRow == 1 ? volume : volume - 10);
            break;
          case BassLine::Octaves:
            if (r % 2 == 0) song.Note(row + r, kBassChannel, (r / 2) % 2 ? root + 12 : root, kBass, (r / 2) % 2 ? volume - 8 : volume);
            break;
          case BassLine::Syncopated: {
            static const int kRows[] = {0, 3, 6, 10, 12, 14};
            static const int kSteps[] = {0, 0, 12, 0, 7, 12};
            for (int i = 0; i < 6; ++i)
              if (r == kRows[i]) song.Note(row + r, kBassChannel, root + kSteps[i], kBass, i == 0 ? volume : volume - 6);
            if (r == 2 || r == 9) song.KeyOff(row + r, kBassChannel);
            break;
          }
          case BassLine::Pulse:
            if (r % 2 == 0) song.Note(row + r, kBassChannel, root, kBass, beatRow == 0 ? volume : volume - 14);
            break;
          case BassLine::Off:
            if (r == 0) song.KeyOff(row, kBassChannel);
            break;
        }
      }
    }
  }

  enum class ArpShape { UpDown, Climb, Riff };

  // Plucked arpeggios an octave above the pads, with a quieter echo to the right.
  void Arpeggio(const Section& s, size_t firstBar, size_t lastBar, ArpShape shape, int step, int volume,
                int volumeEnd = -1) {
    if (volumeEnd < 0) volumeEnd = volume;
    const int total = s.BarRow(lastBar) - s.BarRow(firstBar);
    for (size_t bar = firstBar; bar < lastBar; ++bar) {
      const Chord& c = s.ChordAt(bar);
      const int base[4] = {c.voices[0] + 12, c.voices[1] + 12, c.voices[2] + 12, c.voices[0] + 24};
      const int row = s.BarRow(bar);
      for (int r = 0, i = 0; r < s.rows[bar]; r += step, ++i) {
        int note = 0;
        switch (shape) {
          case ArpShape::UpDown: {
            static const int kOrder[] = {0, 1, 2, 3, 2, 1};
            note = base[kOrder[i % 6]];
            break;
          }
          case ArpShape::Climb: {
            static const int kOrder[] = {0, 1, 2, 1, 3, 2, 1, 2};
            note = base[kOrder[i % 8]];
            break;
          }
          case ArpShape::Riff: {  // the chord's root pedal against a flattened second: dark
            static const int kSteps[] = {0, 7, 12, 7, 13, 7, 12, 7};
            note = c.root + 24 + kSteps[i % 8];
            break;
          }
        }
        const int vol = volume + (volumeEnd - volume) * (row + r - s.BarRow(firstBar)) / total;
        song.Note(row + r, kArpChannel, uint8_t(note), kPluck, (i % 4 == 0) ? vol : vol - 6);
        song.Note(row + r + kEchoDelay, kArpEcho, uint8_t(note), kPluck, vol * 2 / 5, 0x8, 0xD8);
      }
    }
  }

  // A phrase on the lead with its echo, or on the bell with its echo.
  int Melody(int row, bool bell, int volume, const std::string& text, int transpose = 0, bool echo = true) {
    const int channel = bell ? kBellChannel : kLeadChannel;
    const uint8_t instrument = bell ? kBell : kLead;
    const int end = song.Phrase(row, channel, instrument, volume, text, transpose);
    if (echo) {
      const int echoChannel = bell ? kBellEcho : kLeadEcho;
      song.Phrase(row + kEchoDelay, echoChannel, instrument, volume * 2 / 5, text, transpose);
      // The echo sits right of centre; its first note carries the panning.
      for (int r = row + kEchoDelay; r < end + kEchoDelay && r < song.Rows(); ++r)
        if (song.At(r, echoChannel).instrument) song.Effect(r, echoChannel, 0x8, 0xC8);
    }
    return end;
  }

  void MelodyOff(int row) {
    for (int channel : {kLeadChannel, kLeadEcho, kBellChannel, kBellEcho}) song.KeyOff(row, channel);
  }

  // Chip-style stabs: each note is an arpeggio of its chord, cut after two rows.
  void ArpeggioStabs(const Section& s, size_t firstBar, size_t lastBar, int volume) {
    for (size_t bar = firstBar; bar < lastBar; ++bar) {
      const Chord& c = s.ChordAt(bar);
      const bool minor = (c.voices[1] - c.voices[0] == 3) || s.chords[bar] == "Dm" || s.chords[bar] == "Gm";
      const uint8_t param = minor ? 0x37 : 0x47;
      for (int offset : {0, 3, 6, 8, 11, 14}) {
        const int row = s.BarRow(bar) + offset;
        song.Note(row, kLeadChannel, c.root + 36, kLead, offset == 0 ? volume : volume - 10, 0x0, param);
        song.Effect(row + 1, kLeadChannel, 0x0, param);
        song.KeyOff(row + 2, kLeadChannel);
      }
    }
  }

  static constexpr uint8_t kC4 = 49;
};

// The main theme, eight bars over Dm Bb F C Dm Bb C A.
const char* kThemeA =
    "D5:3 F5:3 A5:2 G5:2 F5:2 E5:2 F5:2 "
    "D5:6~ r:2 C5:2 D5:2 F5:4 "
    "C5:3 F5:3 A5:2 C6:4 A5:2 G5:2 "
    "G5:8~ E5:4 C5:4 "
    "D5:3 F5:3 A5:2 G5:2 F5:2 E5:2 D5:2 "
    "F5:6~ r:2 D6:4 C6:2 Bb5:2 "
    "A5:3 G5:3 E5:2 C5:4 E5:4 "
    "E5:8~ C#5:4 A4:4";

// The second theme, gliding, over Bb F C Dm Bb F A A.
const char* kThemeB =
    "F5:8~ D5:4 ^F5:4 "
    "A5:8~ G5:4 ^F5:4 "
    "E5:6 G5:2 ^C6:8~ "
    "A5:12~ r:4 "
    "D6:6 C6:2 Bb5:4 ^A5:4 "
    "C6:8~ A5:4 F5:4 "
    "E5:8~ G5:4 A5:4 "
    "^C#6:4 ^E6:12~";

}  // namespace

XmModule BuildSong() {
  Composer c;
  Arrangement& song = c.song;
  using G = Composer::Groove;
  using B = Composer::BassLine;
  using A = Composer::ArpShape;
  const std::vector<std::string> mainChords = {"Dm", "Bb", "F", "C", "Dm", "Bb", "C", "A"};
  auto bars = [](int n, int lastRows = kBar) {
    std::vector<int> rows(size_t(n), kBar);
    if (lastRows != kBar) rows.push_back(lastRows);
    return rows;
  };
  auto repeat = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };

  // Every section exists before any is written, so echoes, risers and fills may reach across.
  const Section intro = c.Add(mainChords, bars(8));
  const Section tunnel = c.Add(repeat(repeat(repeat(mainChords, mainChords), mainChords), {"Bb", "C", "A"}), bars(27));
  const Section asteroid = c.Add({"Dm", "Bb", "F", "C", "Gm", "Bb", "A", "A"}, bars(7, kHalfBar));
  const Section logo = c.Add(repeat(mainChords, {"Dm", "Bb", "C", "A", "A"}), bars(12, kHalfBar));
  const Section morph = c.Add({"Bb", "F", "C", "Dm", "Bb", "F", "A", "A", "Dm", "Bb", "C", "A", "A"}, bars(12, kHalfBar));
  const Section burst = c.Add({"Bb", "C", "A"}, bars(2, kHalfBar));
  const Section devil = c.Add({"Dm", "Eb", "Dm", "Eb", "Bb", "A", "Dm", "Eb", "Bb", "A"}, bars(10));
  const Section ship = c.Add(repeat(repeat(mainChords, {"Dm", "Bb", "F", "C"}), {"Gm", "A", "A"}), bars(15));
  const Section henge = c.Add(mainChords, bars(8));

  // Intro, 0-16 s: the chrome ring over the devil's face. Pads swell in, a bell calls,
  // the pluck and the bass join, and a riser and a snare roll carry into the tunnel.
  song.Effect(0, kKickChannel, 0xF, 0x06);
  song.Effect(0, kSnareChannel, 0xF, 0x78);
  c.Pads(intro, 0, 8, kPad, 0, {14, 20, 26, 30, 34, 36, 38, 40});
  for (int bar = 0; bar < 8; ++bar)
    for (int r : {4, 8, 12}) song.VolumeColumn(intro.BarRow(size_t(bar)) + r, kPadChannel + (r / 4 - 1), 0x71);
  c.Melody(intro.BarRow(0), true, 30, "A5:16 F5:16 C6:16 G5:16 A5:8 D6:8 F5:8 D5:8 G5:8 C6:8 E5:8 C#5:8");
  c.Arpeggio(intro, 4, 8, A::UpDown, 2, 14, 34);
  c.Bass(intro, 4, 8, B::Whole, 40);
  for (int r = 0; r < 2 * kBar; r += 2)
    song.Note(intro.BarRow(6) + r, kHatChannel, Composer::kC4, kClosedHat, 8 + r / 2 + (r % 4 == 2 ? 8 : 0));
  c.Riser(intro.End());
  song.Note(intro.BarRow(7), kKickChannel, Composer::kC4, kKick, 48);
  song.Note(intro.BarRow(7) + 8, kKickChannel, Composer::kC4, kKick, 54);
  c.SnareRoll(intro.BarRow(7), 8, 12, 24, 2);
  c.SnareRoll(intro.BarRow(7) + 8, 8, 26, 56);

  // Tunnel, 16-70 s: the flight. Groove, then the theme, then the theme with the bell above it,
  // then the floor drops away before the asteroid.
  c.Impact(tunnel.start);
  c.Drums(tunnel.start, 8 * kBar, G::FourFloor);
  c.Drums(tunnel.BarRow(8), 8 * kBar, G::Driving);
  c.Drums(tunnel.BarRow(16), 8 * kBar, G::FourFloorOpen);
  c.Bass(tunnel, 0, 24, B::Rolling, 50);
  c.Pads(tunnel, 0, 27, kPad, 32);
  c.Arpeggio(tunnel, 0, 24, A::UpDown, 1, 26);
  song.Note(tunnel.BarRow(8), kCrashChannel, Composer::kC4, kCrash, 40);
  c.Melody(tunnel.BarRow(8), false, 46, kThemeA);
  song.Note(tunnel.BarRow(16), kCrashChannel, Composer::kC4, kCrash, 44);
  c.Melody(tunnel.BarRow(16), false, 50, kThemeA);
  c.Melody(tunnel.BarRow(16), true, 22, kThemeA, 12, false);
  c.MelodyOff(tunnel.BarRow(24));
  c.Bass(tunnel, 24, 27, B::Whole, 46);
  c.Drums(tunnel.BarRow(24), kBar, G::HalfTime, 44);
  c.Arpeggio(tunnel, 24, 27, A::Climb, 2, 30);
  c.Riser(tunnel.End());
  c.Drums(tunnel.BarRow(25), kHalfBar, G::HalfTime, 44);
  c.SnareRoll(tunnel.BarRow(25) + 8, 8, 14, 30, 2);
  c.SnareRoll(tunnel.BarRow(26), 16, 20, 58);
  song.Note(tunnel.BarRow(26), kKickChannel, Composer::kC4, kKick, 56);
  song.Note(tunnel.BarRow(26) + 8, kKickChannel, Composer::kC4, kKick, 56);

  // Asteroid, 70-85 s: chrome drifting in front of the eclipse. Half-time, choir, the bell
  // recalls the theme; a tom fill in the last half bar.
  c.Impact(asteroid.start);
  c.Drums(asteroid.start, 7 * kBar, G::HalfTime);
  c.Pads(asteroid, 0, 8, kChoir, 40);
  c.Bass(asteroid, 0, 7, B::Whole, 48);
  c.Arpeggio(asteroid, 0, 7, A::Climb, 2, 30);
  c.Melody(asteroid.start, true, 40,
           "A5:6 G5:2 F5:4 E5:4 D5:8 r:8 C6:6 A5:2 G5:4 F5:4 E5:12 r:4 D5:4 G5:4 Bb5:8 A5:8 F5:8 E5:16");
  c.TomFill(asteroid.BarRow(7), kHalfBar);
  c.SnareRoll(asteroid.BarRow(7), kHalfBar, 24, 52);

  // Logo, 85-110 s: the maker's name in glass. The theme at full strength with the bell an
  // octave above, then chip arpeggios; a two-beat break.
  c.Impact(logo.start);
  c.Drums(logo.start, 12 * kBar, G::FourFloorOpen);
  c.Bass(logo, 0, 12, B::Octaves, 52);
  c.Pads(logo, 0, 12, kPad, 36);
  c.Arpeggio(logo, 0, 12, A::UpDown, 1, 24);
  c.Melody(logo.start, false, 54, kThemeA);
  c.Melody(logo.start, true, 26, kThemeA, 12, false);
  song.Note(logo.BarRow(8), kCrashChannel, Composer::kC4, kCrash, 44);
  c.MelodyOff(logo.BarRow(8));
  c.ArpeggioStabs(logo, 8, 12, 44);
  c.PadsOff(logo.BarRow(12));
  c.Bass(logo, 12, 13, B::Off, 0);
  song.Note(logo.BarRow(12), kKickChannel, Composer::kC4, kKick, 60);
  c.TomFill(logo.BarRow(12) + 2, 6);

  // Morph, 110-135 s: shapes flowing into each other. A broken beat and the gliding theme.
  c.Impact(morph.start);
  c.Drums(morph.start, 12 * kBar, G::Breakbeat);
  c.Bass(morph, 0, 12, B::Syncopated, 52);
  c.Pads(morph, 0, 13, kPad, 32);
  c.Arpeggio(morph, 0, 8, A::Climb, 2, 24);
  c.Melody(morph.start, false, 50, kThemeB);
  c.MelodyOff(morph.BarRow(8));
  c.Arpeggio(morph, 8, 12, A::UpDown, 1, 32);
  c.Melody(morph.BarRow(8), true, 34, "D6:4 A5:4 F5:4 A5:4 D6:4 Bb5:4 F5:4 Bb5:4 E6:4 C6:4 G5:4 C6:4 C#6:8 E6:8", 0);
  c.TomFill(morph.BarRow(12), kHalfBar);
  c.Riser(morph.End() + 5 * kBeat);

  // Particles, 135-140 s: a burst. Kicks in eighths, chord stabs, a snare roll.
  c.Impact(burst.start);
  c.MelodyOff(burst.start);
  c.PadsOff(burst.start);
  for (int r = 0; r < 2 * kBar + kHalfBar; r += 2) song.Note(burst.start + r, kKickChannel, Composer::kC4, kKick, 52 + (r % 4 == 0 ? 8 : 0));
  c.Bass(burst, 0, 3, B::Pulse, 54);
  c.Stabs(burst.BarRow(0), burst.ChordAt(0), {0, 3, 6, 10, 12}, 2, 48);
  c.Stabs(burst.BarRow(1), burst.ChordAt(1), {0, 3, 6, 10, 12}, 2, 50);
  c.Stabs(burst.BarRow(2), burst.ChordAt(2), {0, 3}, 2, 54);
  c.ArpeggioStabs(burst, 0, 2, 40);
  for (int r = 0; r < 2 * kBar; r += 2) song.Note(burst.start + r, kHatChannel, Composer::kC4, kClosedHat, 30);
  c.SnareRoll(burst.start, 2 * kBar + kHalfBar, 20, 60);

  // Devil and ring, 140-160 s: dark. Phrygian riff, choir, heavy drums, the lead singing long notes.
  c.Impact(devil.start);
  c.Drums(devil.start, 8 * kBar, G::Heavy);
  c.Bass(devil, 0, 10, B::Pulse, 56);
  c.Pads(devil, 0, 10, kChoir, 44);
  c.Arpeggio(devil, 0, 10, A::Riff, 1, 30);
  c.Melody(devil.start, false, 48, "A5:16~ Bb5:16~ A5:12~ G5:4 F5:16~ E5:16~ D5:16~ Eb5:8~ G5:8 F5:16~ E5:8~ r:8");
  for (int bar : {1, 3, 5, 7}) c.TomFill(devil.BarRow(size_t(bar)) + 12, 4);
  c.Drums(devil.BarRow(8), kBar, G::HalfTime, 50);
  c.SnareRoll(devil.BarRow(9), kBar, 16, 60);
  c.Riser(devil.End());

  // Ship, 160-190 s: the climax. The theme with the bell, chip stabs with the theme's opening
  // on the bell, then a last climb into the henge.
  c.Impact(ship.start);
  c.Drums(ship.start, 12 * kBar, G::FourFloorOpen);
  c.Bass(ship, 0, 12, B::Rolling, 54);
  c.Pads(ship, 0, 15, kPad, 38);
  c.Arpeggio(ship, 0, 12, A::UpDown, 1, 26);
  c.Melody(ship.start, false, 56, kThemeA);
  c.Melody(ship.start, true, 30, kThemeA, 12, false);
  song.Note(ship.BarRow(8), kCrashChannel, Composer::kC4, kCrash, 48);
  c.MelodyOff(ship.BarRow(8));
  c.ArpeggioStabs(ship, 8, 12, 46);
  c.Melody(ship.BarRow(8), true, 40, "D6:3 F6:3 A6:2 G6:2 F6:2 E6:2 F6:2 D6:6 r:2 C6:2 D6:2 F6:4 C6:3 F6:3 A6:2 C7:4 A6:2 G6:2 G6:8 E6:4 C6:4");
  c.Bass(ship, 12, 15, B::Whole, 50);
  c.Drums(ship.BarRow(12), kBar, G::HalfTime, 50);
  c.Melody(ship.BarRow(12), false, 52, "D6:16~ C#6:16~ E6:8~ r:8");
  c.Arpeggio(ship, 12, 15, A::Climb, 2, 30);
  c.Drums(ship.BarRow(13), kBar, G::HalfTime, 54);
  c.SnareRoll(ship.BarRow(14), kBar, 18, 58);
  c.Riser(ship.End());

  // Henge, from 190 s: the last scene, repeated as long as the demo runs. A calm groove with the
  // theme on the bell; it begins the same way whether it comes from the ship or from itself.
  c.Impact(henge.start);
  c.MelodyOff(henge.start);
  song.KeyOff(henge.start, kTomChannel);
  c.Drums(henge.start, 8 * kBar, G::Light);
  c.Bass(henge, 0, 8, B::Octaves, 46);
  c.Pads(henge, 0, 8, kPad, 34);
  c.Arpeggio(henge, 0, 8, A::UpDown, 2, 28);
  c.Melody(henge.start, true, 38, kThemeA);
  c.SnareRoll(henge.BarRow(7) + 12, 4, 20, 34);

  XmModule module = song.ToModule(8);
  module.name = "Traumati";
  module.speed = 6;
  module.tempo = 120;
  module.instruments = MakeInstruments();
  return module;
}

std::vector<uint8_t> ComposeSong() { return EncodeXm(BuildSong()); }

}  // namespace media
