#pragma once
// The song laid out on one long row grid, written section by section, then cut into patterns.

#include <string>
#include <vector>

#include "tools/media/xm_module.h"

namespace media {

class Arrangement {
 public:
  explicit Arrangement(int channels) : channels_(channels) {}

  // Appends a section of bars (rows per bar); returns the row where it starts.
  int AddSection(const std::vector<int>& barRows);
  int Rows() const { return int(cells_.size()) / channels_; }

  // Writes a note (volume 0..64, or -1 for the sample's own), keeping fields already set in the
  // cell that this call does not give.
  void Note(int row, int channel, uint8_t note, uint8_t instrument, int volume = -1, uint8_t effect = 0,
            uint8_t param = 0);
  void Effect(int row, int channel, uint8_t effect, uint8_t param);
  void VolumeColumn(int row, int channel, uint8_t value);
  void KeyOff(int row, int channel);
  XmCell& At(int row, int channel) { return cells_[size_t(row) * channels_ + channel]; }

  // Writes a phrase in a small notation, one token per note: NAME OCTAVE ':' ROWS, with
  // "r:ROWS" for a rest (a key off), '^' before the name to glide into the note, '~' after the
  // rows for vibrato while the note is held. Example: "D5:3 F5:3 ^A5:2~ r:8". Returns the row after it.
  int Phrase(int row, int channel, uint8_t instrument, int volume, const std::string& text, int transpose = 0);

  // Cuts the grid into patterns of at most 64 rows that never cross a section start, reusing
  // identical ones; the song restarts at the section given.
  XmModule ToModule(int restartSection) const;

 private:
  int channels_;
  std::vector<XmCell> cells_;
  std::vector<std::vector<int>> sections_;  // bar lengths
};

// Note number from a name such as "C#5" or "Bb3"; 0 when it is not a note.
uint8_t ParseNote(const std::string& name);

}  // namespace media
