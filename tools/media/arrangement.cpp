/*
 * Lays a song out on one grid of cells, stored row by row, and cuts it into XM patterns.
 * AddSection has to come first: it grows the grid and returns the start row from which notes,
 * effects and phrases are placed, and writes to rows outside the grid are dropped. ToModule copies
 * from the filled grid, so it comes last.
 */
#include "tools/media/arrangement.h"

#include <sstream>

namespace media {

int Arrangement::AddSection(const std::vector<int>& barRows) {
  const int start = Rows();
  int rows = 0;
  for (int r : barRows) rows += r;
  sections_.push_back(barRows);
  cells_.resize(cells_.size() + size_t(rows) * channels_);
  return start;
}

void Arrangement::Note(int row, int channel, uint8_t note, uint8_t instrument, int volume, uint8_t effect,
                       uint8_t param) {
  if (row < 0 || row >= Rows()) return;
  XmCell& c = At(row, channel);
  c.note = note;
  c.instrument = instrument;
  // Volumes 0..64 become 0x10..0x50 in the volume column; higher ones are clamped, and a negative
  // one leaves the column as it was.
  if (volume >= 0) c.volume = uint8_t(0x10 + (volume > 64 ? 64 : volume));
  if (effect || param) {
    c.effect = effect;
    c.param = param;
  }
}

void Arrangement::Effect(int row, int channel, uint8_t effect, uint8_t param) {
  if (row < 0 || row >= Rows()) return;
  At(row, channel).effect = effect;
  At(row, channel).param = param;
}

void Arrangement::VolumeColumn(int row, int channel, uint8_t value) {
  if (row < 0 || row >= Rows()) return;
  At(row, channel).volume = value;
}

void Arrangement::KeyOff(int row, int channel) {
  if (row < 0 || row >= Rows()) return;
  XmCell& c = At(row, channel);
  c.note = kNoteOff;
  c.instrument = 0;
}

uint8_t ParseNote(const std::string& name) {
  static const int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return 0;
  int semitone = kSemitones[name[0] - 'A'];
  size_t i = 1;
  if (name[i] == '#') ++semitone, ++i;
  else if (name[i] == 'b') --semitone, ++i;
  if (i >= name.size() || name[i] < '0' || name[i] > '7') return 0;
  // Notes count from 1 at C0, so C#5 is 1 + 60 + 1 = 62. Cb0 comes to 0 and B#7 to 97, both
  // outside the range, and give 0.
  const int note = 1 + (name[i] - '0') * 12 + semitone;
  return note >= 1 && note <= 96 ? uint8_t(note) : 0;
}

int Arrangement::Phrase(int row, int channel, uint8_t instrument, int volume, const std::string& text,
                        int transpose) {
  std::istringstream tokens(text);
  std::string token;
  while (tokens >> token) {
    const size_t colon = token.find(':');
    std::string name = token.substr(0, colon);
    std::string rowsText = token.substr(colon + 1);
    const bool vibrato = !rowsText.empty() && rowsText.back() == '~';
    if (vibrato) rowsText.pop_back();
    const int rows = std::stoi(rowsText);
    if (name == "r") {
      KeyOff(row, channel);
    } else {
      const bool glide = name[0] == '^';
      if (glide) name = name.substr(1);
      const uint8_t note = uint8_t(ParseNote(name) + transpose);
      if (glide) {
        // Tone portamento bends the sounding note instead of striking a new one. The 0x00
        // parameters keep its speed going on rows 1 and 2 at most, which leaves row 3 onwards free
        // for the vibrato.
        Note(row, channel, note, 0, -1, 0x3, 0x28);
        for (int r = 1; r < 3 && r < rows; ++r) Effect(row + r, channel, 0x3, 0x00);
      } else {
        Note(row, channel, note, instrument, volume);
      }
      // Vibrato once the note has settled: gentle speed, small depth.
      if (vibrato)
        for (int r = 3; r < rows; ++r) Effect(row + r, channel, 0x4, r == 3 ? 0x54 : 0x00);
    }
    row += rows;
  }
  return row;
}

XmModule Arrangement::ToModule(int restartSection) const {
  XmModule module;
  module.channels = channels_;
  int row = 0;
  for (size_t s = 0; s < sections_.size(); ++s) {
    // The number of orders so far is the position that this section's first pattern will take.
    if (int(s) == restartSection) module.restartPosition = int(module.orders.size());
    size_t bar = 0;
    while (bar < sections_[s].size()) {
      // Takes whole bars while they fit in 64 rows: three bars of 24 rows give a pattern of 48 and
      // one of 24.
      int rows = 0;
      while (bar < sections_[s].size() && rows + sections_[s][bar] <= 64) rows += sections_[s][bar++];
      XmPattern pattern(rows, channels_);
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < channels_; ++c) pattern.At(r, c) = cells_[size_t(row + r) * channels_ + c];
      row += rows;
      // A repeated pattern is stored once, and the order list names its index again.
      size_t index = 0;
      while (index < module.patterns.size() && !(module.patterns[index] == pattern)) ++index;
      if (index == module.patterns.size()) module.patterns.push_back(pattern);
      module.orders.push_back(uint8_t(index));
    }
  }
  return module;
}

}  // namespace media
