#include "support/xm_writer.h"

#include <cstring>
#include <fstream>

namespace {

class ByteWriter {
 public:
  void Byte(std::uint8_t value) { bytes.push_back(value); }
  void Word(std::uint16_t value) {
    Byte(value & 0xFF);
    Byte(value >> 8);
  }
  void Dword(std::uint32_t value) {
    Word(value & 0xFFFF);
    Word(value >> 16);
  }
  void Text(const char* text, std::size_t width) {
    const std::size_t length = std::strlen(text);
    for (std::size_t i = 0; i < width; ++i) Byte(i < length ? static_cast<std::uint8_t>(text[i]) : 0);
  }
  void Zeros(std::size_t count) { bytes.insert(bytes.end(), count, 0); }

  std::vector<std::uint8_t> bytes;
};

constexpr int kRows = 16;
constexpr int kChannels = 2;
constexpr int kSampleLength = 64;
constexpr int kHalfPeriod = 16;
constexpr std::uint8_t kNoteC4 = 49;

}  // namespace

std::vector<std::uint8_t> SquareWaveModule() {
  ByteWriter xm;
  xm.Text("Extended Module: ", 17);
  xm.Text("square", 20);
  xm.Byte(0x1A);
  xm.Text("velmora tests", 20);
  xm.Word(0x0104);
  xm.Dword(276);  // header size, counted from this field
  xm.Word(1);     // song length in orders
  xm.Word(0);     // restart position
  xm.Word(kChannels);
  xm.Word(1);    // patterns
  xm.Word(1);    // instruments
  xm.Word(1);    // linear frequency table
  xm.Word(6);    // ticks per row
  xm.Word(125);  // beats per minute
  xm.Zeros(256);  // order table: pattern 0 only

  std::vector<std::uint8_t> cells;
  for (int row = 0; row < kRows; ++row) {
    for (int channel = 0; channel < kChannels; ++channel) {
      if (row == 0 && channel == 0) {
        cells.insert(cells.end(), {0x80 | 0x01 | 0x02, kNoteC4, 1});  // packed: note and instrument follow
      } else {
        cells.push_back(0x80);  // packed, empty
      }
    }
  }
  xm.Dword(9);  // pattern header length
  xm.Byte(0);   // packing type
  xm.Word(kRows);
  xm.Word(static_cast<std::uint16_t>(cells.size()));
  xm.bytes.insert(xm.bytes.end(), cells.begin(), cells.end());

  xm.Dword(263);  // instrument header size
  xm.Text("square", 22);
  xm.Byte(0);    // type
  xm.Word(1);    // samples
  xm.Dword(40);  // sample header size
  xm.Zeros(96);  // every note plays sample 0
  xm.Zeros(48 + 48);  // envelope points, unused
  xm.Zeros(8);   // envelope point counts, sustain and loop points
  xm.Byte(0);    // volume envelope off
  xm.Byte(0);    // panning envelope off
  xm.Zeros(4);   // no vibrato
  xm.Word(0);    // fadeout
  xm.Zeros(22);  // reserved

  xm.Dword(kSampleLength);
  xm.Dword(0);              // loop start
  xm.Dword(kSampleLength);  // loop length
  xm.Byte(64);              // volume
  xm.Byte(0);               // finetune
  xm.Byte(1);               // forward loop, 8-bit
  xm.Byte(128);             // panning
  xm.Byte(0);               // relative note
  xm.Byte(0);
  xm.Text("square", 22);

  // Sample data is stored as differences from the previous sample.
  std::int8_t previous = 0;
  for (int i = 0; i < kSampleLength; ++i) {
    const std::int8_t value = (i / kHalfPeriod) % 2 == 0 ? 64 : -64;
    xm.Byte(static_cast<std::uint8_t>(value - previous));
    previous = value;
  }
  return xm.bytes;
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
