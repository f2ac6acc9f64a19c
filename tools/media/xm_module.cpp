/*
 * Serialises a module into the bytes of an XM file, front to back in one buffer: header and order
 * table, then each packed pattern, then each instrument with its single sample header and sample
 * data. Sizes are written ahead of the data they describe, so the size constants must agree with
 * the fields written after them. Nothing is validated here; counts and values must already fit
 * their fields.
 */
#include "tools/media/xm_module.h"

namespace media {

namespace {

// Appends little-endian values whatever the host's byte order. Text cuts or zero-pads to its
// width, so a string that fills the field has no terminator.
class Writer {
 public:
  void U8(uint32_t v) { bytes.push_back(uint8_t(v)); }
  void U16(uint32_t v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Text(const std::string& text, size_t width) {
    for (size_t i = 0; i < width; ++i) U8(i < text.size() ? uint8_t(text[i]) : 0);
  }
  void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
  std::vector<uint8_t> bytes;
};

// 4 bytes of size, eight 16-bit fields and 256 orders make 276.
constexpr uint32_t kHeaderSize = 276;       // from the header size field to the end of the order table
constexpr uint32_t kInstrumentSize = 263;   // as FastTracker II writes it
constexpr uint32_t kSampleHeaderSize = 40;

// Each cell becomes a mask byte, with the high bit set, followed by its nonzero fields. Note 49
// with instrument 1 packs to 0x83, 49, 1, and an empty cell to 0x80 alone.
std::vector<uint8_t> PackPattern(const XmPattern& pattern) {
  std::vector<uint8_t> out;
  for (const XmCell& c : pattern.cells) {
    uint8_t mask = 0x80;
    if (c.note) mask |= 0x01;
    if (c.instrument) mask |= 0x02;
    if (c.volume) mask |= 0x04;
    if (c.effect) mask |= 0x08;
    if (c.param) mask |= 0x10;
    // Without a mask the first byte is the note, which the reader can tell apart because notes
    // stay below 0x80.
    if (mask == 0x9F) {  // every field present: the unpacked form is shorter
      out.insert(out.end(), {c.note, c.instrument, c.volume, c.effect, c.param});
      continue;
    }
    out.push_back(mask);
    if (c.note) out.push_back(c.note);
    if (c.instrument) out.push_back(c.instrument);
    if (c.volume) out.push_back(c.volume);
    if (c.effect) out.push_back(c.effect);
    if (c.param) out.push_back(c.param);
  }
  return out;
}

void WriteEnvelopePoints(Writer& w, const XmEnvelope& envelope) {
  for (size_t i = 0; i < 12; ++i) {
    w.U16(i < envelope.points.size() ? envelope.points[i].first : 0);
    w.U16(i < envelope.points.size() ? envelope.points[i].second : 0);
  }
}

uint8_t EnvelopeFlags(const XmEnvelope& envelope) {
  if (envelope.points.empty()) return 0;
  return uint8_t(1 | (envelope.sustain >= 0 ? 2 : 0) | (envelope.loopStart >= 0 ? 4 : 0));
}

}  // namespace

std::vector<uint8_t> EncodeXm(const XmModule& module) {
  Writer w;
  w.Text("Extended Module: ", 17);
  w.Text(module.name, 20);
  w.U8(0x1A);
  w.Text("Velmora composer", 20);
  w.U16(0x0104);
  w.U32(kHeaderSize);
  w.U16(uint32_t(module.orders.size()));
  w.U16(uint32_t(module.restartPosition));
  w.U16(uint32_t(module.channels));
  w.U16(uint32_t(module.patterns.size()));
  w.U16(uint32_t(module.instruments.size()));
  w.U16(1);  // linear frequency table
  w.U16(uint32_t(module.speed));
  w.U16(uint32_t(module.tempo));
  for (size_t i = 0; i < 256; ++i) w.U8(i < module.orders.size() ? module.orders[i] : 0);

  for (const XmPattern& pattern : module.patterns) {
    const std::vector<uint8_t> packed = PackPattern(pattern);
    // Pattern header length: 4 + 1 + 2 + 2 bytes, counting this field itself.
    w.U32(9);
    w.U8(0);
    w.U16(uint32_t(pattern.rows));
    w.U16(uint32_t(packed.size()));
    w.bytes.insert(w.bytes.end(), packed.begin(), packed.end());
  }

  for (const XmInstrument& instrument : module.instruments) {
    const size_t start = w.bytes.size();
    w.U32(kInstrumentSize);
    w.Text(instrument.name, 22);
    w.U8(0);
    w.U16(1);
    w.U32(kSampleHeaderSize);
    w.Zeros(96);  // every note plays sample 0
    WriteEnvelopePoints(w, instrument.volumeEnvelope);
    WriteEnvelopePoints(w, instrument.panningEnvelope);
    w.U8(uint32_t(instrument.volumeEnvelope.points.size()));
    w.U8(uint32_t(instrument.panningEnvelope.points.size()));
    // An index of -1 is stored as 0; only the flag bits written below tell "none" from point 0.
    for (const XmEnvelope* e : {&instrument.volumeEnvelope, &instrument.panningEnvelope}) {
      w.U8(uint32_t(e->sustain < 0 ? 0 : e->sustain));
      w.U8(uint32_t(e->loopStart < 0 ? 0 : e->loopStart));
      w.U8(uint32_t(e->loopEnd < 0 ? 0 : e->loopEnd));
    }
    w.U8(EnvelopeFlags(instrument.volumeEnvelope));
    w.U8(EnvelopeFlags(instrument.panningEnvelope));
    w.U8(instrument.vibratoType);
    w.U8(instrument.vibratoSweep);
    w.U8(instrument.vibratoDepth);
    w.U8(instrument.vibratoRate);
    w.U16(instrument.fadeout);
    // The fields so far take 241 bytes, leaving 22 to pad. They must never exceed kInstrumentSize,
    // since the unsigned difference would wrap.
    w.Zeros(start + kInstrumentSize - w.bytes.size());

    // Lengths and loop points count bytes; 16-bit data is stored as differences.
    const XmSample& s = instrument.sample;
    w.U32(uint32_t(s.data.size() * 2));
    w.U32(s.loopStart * 2);
    w.U32(s.loopLength * 2);
    w.U8(s.volume);
    w.U8(uint8_t(s.finetune));
    // The low bits select no loop, forward or ping-pong, and 0x10 marks 16-bit data.
    w.U8(uint32_t((s.loopLength ? (s.pingPong ? 2 : 1) : 0) | 0x10));
    w.U8(s.panning);
    w.U8(uint8_t(s.relativeNote));
    w.U8(0);
    w.Text(s.name, 22);
    int16_t previous = 0;
    for (const int16_t value : s.data) {
      // Differences wrap modulo 65536: from 30000 to -30000 is stored as 5536, and adding it back
      // with the same wrap restores the value.
      w.U16(uint16_t(int16_t(uint16_t(value) - uint16_t(previous))));
      previous = value;
    }
  }
  return w.bytes;
}

}  // namespace media
