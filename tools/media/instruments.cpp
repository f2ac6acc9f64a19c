/*
 * Synthesises the instrument set as 16-bit samples. Drums and effects are computed sample by
 * sample into a buffer, faded at the end and wrapped by Tuned. Sustained sounds are lists of
 * partials rendered with RenderAdditive and wrapped by Looped, which marks the part that repeats.
 * MakeInstruments calls every generator, files each result under its instrument number, then sets
 * the stereo positions. Noise and phases come from generators with fixed seeds, one per sound, so
 * editing one instrument does not shift the random values of another.
 */
#include "tools/media/instruments.h"

#include <algorithm>
#include <cmath>

#include "tools/media/exact_math.h"
#include "tools/media/synth.h"

namespace media {

namespace {

constexpr int kC2 = 25, kC4 = 49, kC5 = 61;  // note numbers

// Note 58 is the 440 Hz A, so kC4 = 49 lies nine semitones lower, at about 261.6 Hz.
double Hz(int note) { return NoteFrequency(note - 58); }

int Samples(double seconds) { return int(seconds * kSampleRate); }

// A sample that sounds its base note when that note is struck.
XmInstrument Tuned(const char* name, std::vector<int16_t> data, int baseNote) {
  XmInstrument instrument;
  instrument.name = name;
  instrument.sample.name = name;
  instrument.sample.data = std::move(data);
  // The lower the recorded note, the larger the shift: 24 for kC4, 48 for kC2, 12 for kC5. A wrong
  // baseNote puts the instrument out of tune with the rest.
  instrument.sample.relativeNote = int8_t(73 - baseNote);
  return instrument;
}

// Everything after attackLength repeats, so the signal must end exactly where its loop can start
// again.
XmInstrument Looped(const char* name, const std::vector<double>& signal, int attackLength, int baseNote, double peak) {
  XmInstrument instrument = Tuned(name, ToPcm16(signal, peak), baseNote);
  instrument.sample.loopStart = uint32_t(attackLength);
  instrument.sample.loopLength = uint32_t(signal.size()) - uint32_t(attackLength);
  return instrument;
}

// A short fade at the very end, so a one-shot never stops on a step.
void FadeTail(std::vector<double>& signal, double seconds) {
  // The minimum keeps the fade inside a short signal. If n is 0 the loop does not run, so nothing
  // is divided by it.
  const int n = std::min(int(signal.size()), Samples(seconds));
  for (int i = 0; i < n; ++i) signal[signal.size() - 1 - size_t(i)] *= double(i) / n;
}

// Stays within -1 and 1 and bends gradually: 2.2 becomes 0.91.
double SoftClip(double x) { return x / std::sqrt(1.0 + x * x); }

XmInstrument MakeKick() {
  std::vector<double> s(size_t(Samples(0.45)));
  Noise noise(1);
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kSampleRate;
    // Adds up frequency step by step, because the pitch falls from 464 Hz towards 44 Hz;
    // multiplying the current frequency by t would give the wrong phase. SineCycle counts in whole
    // cycles, not radians.
    phase += (44.0 + 120.0 * Exp(-t / 0.03) + 300.0 * Exp(-t / 0.004)) / kSampleRate;
    const double body = SineCycle(phase) * Exp(-t / 0.22);
    const double click = noise.Next() * Exp(-t / 0.0015) * 0.4;
    // The click joins after the clipping, so the loud body cannot flatten it.
    s[i] = SoftClip(2.2 * body) + click;
  }
  FadeTail(s, 0.02);
  return Tuned("kick", ToPcm16(s, 0.95), kC4);
}

XmInstrument MakeSnare() {
  std::vector<double> s(size_t(Samples(0.35)));
  Noise noise(2);
  // The filters carry state from one sample to the next, so they must live outside the loop.
  StateVariableFilter hp, lp;
  hp.Set(1400, 0.7);
  lp.Set(9000, 0.7);
  double p1 = 0, p2 = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kSampleRate;
    p1 += (180.0 + 60.0 * Exp(-t / 0.01)) / kSampleRate;
    p2 += 330.0 / kSampleRate;
    const double body = SineCycle(p1) * Exp(-t / 0.05) + 0.5 * SineCycle(p2) * Exp(-t / 0.03);
    const double rattle = lp.Process(hp.Process(noise.Next()).high).low * Exp(-t / 0.11);
    s[i] = 0.8 * body + 1.3 * rattle;
  }
  FadeTail(s, 0.02);
  return Tuned("snare", ToPcm16(s, 0.95), kC4);
}

XmInstrument MakeClap() {
  std::vector<double> s(size_t(Samples(0.35)));
  Noise noise(3);
  StateVariableFilter band;
  band.Set(1200, 1.6);
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kSampleRate;
    double envelope = 0;
    // Three short bursts 9 ms apart, followed at 27 ms by a longer tail. Taking the maximum
    // instead of the sum keeps the envelope at 1 or below.
    for (const double start : {0.0, 0.009, 0.018})
      if (t >= start) envelope = std::max(envelope, Exp(-(t - start) / 0.004));
    if (t >= 0.027) envelope = std::max(envelope, 0.8 * Exp(-(t - 0.027) / 0.10));
    s[i] = band.Process(noise.Next()).band * envelope;
  }
  FadeTail(s, 0.02);
  return Tuned("clap", ToPcm16(s, 0.9), kC4);
}

// Six detuned square waves through a high-pass: the metallic part of a drum machine's cymbals.
std::vector<double> Metal(double seconds, double decay, double cutoff, uint64_t seed, double noiseMix) {
  static constexpr double kRatios[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
  std::vector<double> s(size_t(Samples(seconds)));
  Noise noise(seed);
  StateVariableFilter hp1, hp2;
  // Two high-passes in series cut the low end more steeply than one would.
  hp1.Set(cutoff, 0.8);
  hp2.Set(cutoff * 1.1, 0.6);
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kSampleRate;
    double metal = 0;
    for (double f : kRatios) {
      // The table values act as frequencies in Hz, raised by 1.7: the first sounds at about 349
      // Hz. The waves start together, and the unrelated pitches drift apart at once.
      const double cycles = f * 1.7 * t;
      metal += (cycles - Floor(cycles)) < 0.5 ? 1.0 : -1.0;
    }
    const double x = metal / 6.0 * (1 - noiseMix) + noise.Next() * noiseMix;
    const double attack = Saturate(t / 0.0015);
    s[i] = hp2.Process(hp1.Process(x).high).high * Exp(-t / decay) * attack;
  }
  FadeTail(s, 0.01);
  return s;
}

XmInstrument MakeTom() {
  std::vector<double> s(size_t(Samples(0.6)));
  Noise noise(4);
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kSampleRate;
    // Settles at 65.4 * 1.45, about 95 Hz, after starting 1.6 times higher, near 152 Hz.
    phase += Hz(kC4 - 24) * 1.45 * (1 + 0.6 * Exp(-t / 0.04)) / kSampleRate;
    s[i] = SoftClip(1.5 * SineCycle(phase) * Exp(-t / 0.2)) + 0.15 * noise.Next() * Exp(-t / 0.01);
  }
  FadeTail(s, 0.03);
  return Tuned("tom", ToPcm16(s, 0.95), kC4);
}

XmInstrument MakeBass() {
  // Two slightly detuned saws and a sub octave; bright at the pluck, dark when held.
  const double hz = Hz(kC2);
  // The loop is sized for 128 cycles of the note, and each partial completes a whole number of
  // cycles in it, so the repeat has no seam.
  const int loop = LoopLength(hz, 128), attack = Samples(0.25);
  Random phases(5);
  std::vector<Partial> partials;
  // 129 cycles in the same loop is about 13 cents sharp of 128, so the two saws drift through one
  // beat per loop. The 64-cycle partial added after them is the octave below.
  AddSawPartials(partials, 128, loop, 1.0, 2600, 420, false, phases, 9000);
  AddSawPartials(partials, 129, loop, 0.8, 2600, 420, false, phases, 9000);
  partials.push_back({64, 0.7, 0.7, 0});
  XmInstrument bass = Looped("bass", RenderAdditive(partials, attack, loop, 0.07), attack, kC2, 0.95);
  bass.volumeEnvelope.points = {{0, 64}, {10, 50}, {40, 44}};
  // An index into the points, counted from zero: a held note rests at the third one, volume 44.
  bass.volumeEnvelope.sustain = 2;
  bass.fadeout = 3000;
  return bass;
}

XmInstrument MakePad() {
  // Five saws spread by a few cents: a slow chorus that repeats once a second.
  const double hz = Hz(kC4);
  const int loop = LoopLength(hz, 256);
  Random phases(6);
  std::vector<Partial> partials;
  // One cycle in 256 is about 7 cents, so the voices reach 13 cents to either side.
  for (const int detune : {-2, -1, 0, 1, 2})
    AddSawPartials(partials, 256 + detune, loop, detune == 0 ? 1.0 : 0.75, 2200, 2200, false, phases, 12000);
  // With no attack part the whole signal loops; the soft start comes from the volume envelope,
  // which begins at 0.
  XmInstrument pad = Looped("warm pad", RenderAdditive(partials, 0, loop, 0.1), 0, kC4, 0.7);
  pad.volumeEnvelope.points = {{0, 0}, {36, 64}, {60, 56}};
  pad.volumeEnvelope.sustain = 2;
  pad.fadeout = 700;
  return pad;
}

XmInstrument MakeChoir() {
  // A vowel "ah": the harmonics of detuned voices weighted by three formant peaks.
  const double hz = Hz(kC4);
  const int loop = LoopLength(hz, 256);
  Random phases(7);
  std::vector<Partial> partials;
  for (const int detune : {-3, -1, 0, 1, 3}) {
    const int64_t cycles = 256 + detune;
    // The exact pitch of this voice once rounded into the loop. The formants are fixed in Hz, so
    // the weights need the real frequency of each harmonic.
    const double f0 = double(cycles) * kSampleRate / loop;
    for (int64_t h = 1; double(h) * f0 < 9000; ++h) {
      const double f = double(h) * f0;
      auto peak = [f](double centre, double width) { return 1.0 / (1.0 + ((f - centre) / width) * ((f - centre) / width)); };
      // Each peak falls to half one width from its centre, so the first is at 0.5 at 580 and 860
      // Hz. The 0.3 / h term keeps harmonics between the peaks audible.
      const double a = (0.3 / double(h) + peak(720, 140) + 0.6 * peak(1180, 160) + 0.25 * peak(2700, 260)) * 0.6;
      // Random start phases stop the harmonics from lining up into one sharp spike per cycle,
      // which would force the level down when scaled to the peak.
      partials.push_back({cycles * h, a, a, int64_t(phases.Uniform() * loop)});
    }
  }
  XmInstrument choir = Looped("choir", RenderAdditive(partials, 0, loop, 0.1), 0, kC4, 0.7);
  choir.volumeEnvelope.points = {{0, 0}, {50, 64}, {80, 58}};
  choir.volumeEnvelope.sustain = 2;
  choir.fadeout = 500;
  choir.vibratoType = 0;
  choir.vibratoSweep = 60;
  choir.vibratoDepth = 3;
  choir.vibratoRate = 6;
  return choir;
}

XmInstrument MakeLead() {
  // Two detuned saws over a square: bright bite at the start, singing when held.
  const double hz = Hz(kC5);
  const int loop = LoopLength(hz, 128), attack = Samples(0.12);
  Random phases(8);
  std::vector<Partial> partials;
  // The saws sit one cycle below and above the square's 128, so the detuning is balanced and the
  // perceived pitch stays centred.
  AddSawPartials(partials, 127, loop, 0.8, 9000, 4200, false, phases, 13000);
  AddSawPartials(partials, 129, loop, 0.8, 9000, 4200, false, phases, 13000);
  AddSawPartials(partials, 128, loop, 0.6, 9000, 3000, true, phases, 13000);
  XmInstrument lead = Looped("lead", RenderAdditive(partials, attack, loop, 0.04), attack, kC5, 0.75);
  lead.volumeEnvelope.points = {{0, 64}, {8, 54}, {30, 50}};
  lead.volumeEnvelope.sustain = 2;
  lead.fadeout = 1800;
  lead.vibratoType = 0;
  lead.vibratoSweep = 80;  // the vibrato grows in while a note is held
  lead.vibratoDepth = 5;
  lead.vibratoRate = 9;
  return lead;
}

XmInstrument MakePluck() {
  // Harmonics that die away faster the higher they are, like a plucked string.
  std::vector<double> s(size_t(Samples(1.1)));
  const double hz = Hz(kC5);
  // Stops below 12000 Hz, which gives 22 harmonics for this note.
  for (int h = 1; h * hz < 12000; ++h) {
    const double amplitude = 1.0 / Pow(h, 1.1);
    // Decay time in seconds: 0.24 for the first harmonic but 0.054 for the tenth, so the tone
    // darkens as it rings.
    const double decay = 1.0 / (2.5 + 1.6 * h);
    const double offset = 0.13 * h;
    for (size_t i = 0; i < s.size(); ++i) {
      const double t = double(i) / kSampleRate;
      s[i] += amplitude * Exp(-t / decay) * SineCycle(h * hz * t + offset);
    }
  }
  FadeTail(s, 0.05);
  return Tuned("pluck", ToPcm16(s, 0.8), kC5);
}

XmInstrument MakeBell() {
  // Two-operator FM with an inharmonic modulator: a glassy bell.
  std::vector<double> s(size_t(Samples(2.4)));
  const double hz = Hz(kC5);
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kSampleRate;
    // The modulation index drops from 3.0 towards 0.4, so the strike is rich in overtones and the
    // tail nearly pure.
    const double index = 0.4 + 2.6 * Exp(-t / 0.35);
    const double modulator = index * SineCycle(hz * 3.5 * t);
    // The index is in radians while SineCycle takes cycles, hence the division by TwoPi.
    const double tone = SineCycle(hz * t + modulator / TwoPi) + 0.25 * SineCycle(hz * 2.76 * t) * Exp(-t / 0.5);
    s[i] = tone * Exp(-t / 0.75) * Saturate(t / 0.002);
  }
  FadeTail(s, 0.05);
  return Tuned("bell", ToPcm16(s, 0.8), kC5);
}

XmInstrument MakeRiser() {
  // Noise through a resonant band-pass sweeping up four octaves over four seconds, swelling.
  const int n = Samples(4.0);
  std::vector<double> s(static_cast<size_t>(n));
  Noise noise(9);
  StateVariableFilter band;
  for (int i = 0; i < n; ++i) {
    // Here t is the fraction of the whole sweep, not seconds.
    const double t = double(i) / n;
    // Rises exponentially from 250 towards 8000 Hz, passing 1414 Hz at the midpoint. The filter is
    // retuned every 32 samples; i = 0 is included, so it is set before its first use.
    if (i % 32 == 0) band.Set(250.0 * Exp2(5.0 * t), 5.0);
    s[size_t(i)] = band.Process(noise.Next()).band * (0.1 + 0.9 * t * t);
  }
  FadeTail(s, 0.03);
  return Tuned("riser", ToPcm16(s, 0.8), kC4);
}

XmInstrument MakeBoom() {
  // The hit that marks a new scene: a falling sub tone and a dark burst of noise.
  std::vector<double> s(size_t(Samples(2.2)));
  Noise noise(10);
  StateVariableFilter low;
  low.Set(900, 0.7);
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kSampleRate;
    phase += (32.0 + 40.0 * Exp(-t / 0.25)) / kSampleRate;
    // The envelope is applied after the clipping, so the tone keeps its drive as it fades. In the
    // kick and tom the decay sits inside SoftClip, and they get cleaner as they die away.
    s[i] = SoftClip(1.8 * SineCycle(phase)) * Exp(-t / 0.6) + 0.6 * low.Process(noise.Next()).low * Exp(-t / 0.3);
  }
  FadeTail(s, 0.05);
  return Tuned("boom", ToPcm16(s, 0.9), kC4);
}

}  // namespace

std::vector<XmInstrument> MakeInstruments() {
  // Instrument numbers start at 1, so each index subtracts one.
  std::vector<XmInstrument> set(kInstrumentCount);
  set[kKick - 1] = MakeKick();
  set[kSnare - 1] = MakeSnare();
  set[kClap - 1] = MakeClap();
  // The hats and the crash share one recipe: longer decay, lower cutoff and more noise turn a tick
  // into a crash.
  set[kClosedHat - 1] = Tuned("closed hat", ToPcm16(Metal(0.12, 0.022, 7000, 11, 0.35), 0.7), kC4);
  set[kOpenHat - 1] = Tuned("open hat", ToPcm16(Metal(0.7, 0.22, 6500, 12, 0.4), 0.6), kC4);
  set[kCrash - 1] = Tuned("crash", ToPcm16(Metal(2.6, 0.8, 3500, 13, 0.7), 0.7), kC4);
  set[kTom - 1] = MakeTom();
  set[kBass - 1] = MakeBass();
  set[kPad - 1] = MakePad();
  set[kChoir - 1] = MakeChoir();
  set[kLead - 1] = MakeLead();
  set[kPluck - 1] = MakePluck();
  set[kBell - 1] = MakeBell();
  set[kRiser - 1] = MakeRiser();
  set[kBoom - 1] = MakeBoom();
  // Default positions in the stereo field; notes that need another place say so.
  set[kClosedHat - 1].sample.panning = 160;
  // In XM, 128 is the centre; smaller values lie to the left and larger ones to the right.
  set[kOpenHat - 1].sample.panning = 96;
  set[kCrash - 1].sample.panning = 104;
  set[kTom - 1].sample.panning = 140;
  set[kPluck - 1].sample.panning = 100;
  set[kBell - 1].sample.panning = 168;
  return set;
}

}  // namespace media
