#pragma once
// A FastTracker II extended module (XM, version 1.04) in memory, and its file encoding.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace media {

// Note values of a pattern cell: 1 = C-0 ... 96 = B-7, 97 = key off, 0 = none.
constexpr uint8_t kNoteOff = 97;
inline uint8_t Note(int octave, int semitone) { return uint8_t(1 + octave * 12 + semitone); }

struct XmCell {
  uint8_t note = 0;
  uint8_t instrument = 0;  // 1-based, 0 = none
  uint8_t volume = 0;      // volume column: 0x10..0x50 set volume, 0x60.. slides etc., 0 = none
  uint8_t effect = 0;
  uint8_t param = 0;
  bool operator==(const XmCell&) const = default;
};

struct XmPattern {
  int rows = 64;
  int channels = 0;
  std::vector<XmCell> cells;  // rows * channels, row by row
  XmPattern(int rows, int channels) : rows(rows), channels(channels), cells(size_t(rows) * channels) {}
  XmCell& At(int row, int channel) { return cells[size_t(row) * channels + channel]; }
  const XmCell& At(int row, int channel) const { return cells[size_t(row) * channels + channel]; }
  bool operator==(const XmPattern&) const = default;
};

struct XmEnvelope {
  std::vector<std::pair<uint16_t, uint16_t>> points;  // (tick, value 0..64), at most 12
  int sustain = -1;                                   // point index, -1 = none
  int loopStart = -1, loopEnd = -1;
};

struct XmSample {
  std::string name;
  std::vector<int16_t> data;
  uint32_t loopStart = 0, loopLength = 0;  // in sample frames; length 0 = no loop
  bool pingPong = false;
  uint8_t volume = 64;
  int8_t finetune = 0;
  uint8_t panning = 128;
  int8_t relativeNote = 0;
};

struct XmInstrument {
  std::string name;
  XmSample sample;  // one sample for every note
  XmEnvelope volumeEnvelope;
  XmEnvelope panningEnvelope;
  uint16_t fadeout = 0;
  uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
};

struct XmModule {
  std::string name;
  int channels = 0;
  int speed = 6;   // ticks per row
  int tempo = 125; // BPM
  std::vector<uint8_t> orders;
  int restartPosition = 0;
  std::vector<XmPattern> patterns;
  std::vector<XmInstrument> instruments;
};

std::vector<uint8_t> EncodeXm(const XmModule& module);

}  // namespace media
