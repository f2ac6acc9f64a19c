/*
 * Builds looped instrument waveforms as sums of table-read sines and converts them to 16-bit
 * samples. LoopLength picks a loop size, AddSawPartials appends partials for it, RenderAdditive
 * sums them through SineCycle, and ToPcm16 scales the result. AddSawPartials and RenderAdditive
 * must be given the same loop length, because cycles and phases are counted in that loop.
 */
#include "tools/media/synth.h"

#include <algorithm>
#include <cmath>

#include "tools/media/exact_math.h"

namespace media {

namespace {

constexpr int kTableSize = 4096;

const std::vector<double>& SineTable() {
  static const std::vector<double> table = [] {
    // One extra entry lets interpolation from the last index, 4095, read its right neighbour.
    std::vector<double> t(kTableSize + 1);
    for (int i = 0; i <= kTableSize; ++i) t[size_t(i)] = Sin(TwoPi * i / kTableSize);
    return t;
  }();
  return table;
}

}  // namespace

double SineCycle(double phase) {
  const double p = (phase - Floor(phase)) * kTableSize;
  // A tiny negative phase such as -1e-20 rounds to a fraction of exactly 1, so p is 4096; the cap
  // holds i at 4095 and interpolation lands on the final entry.
  const int i = std::min(int(p), kTableSize - 1);
  const std::vector<double>& t = SineTable();
  return t[size_t(i)] + (t[size_t(i) + 1] - t[size_t(i)]) * (p - i);
}

void StateVariableFilter::Set(double cutoffHz, double q) {
  // The cap, about 16391 Hz, keeps w below Pi / 2, where the tangent in g has its pole.
  const double w = Pi * std::min(cutoffHz, kSampleRate * 0.49) / kSampleRate;
  const double g = Sin(w) / Cos(w);
  k_ = 1.0 / q;
  a1_ = 1.0 / (1.0 + g * (g + k_));
  a2_ = g * a1_;
  a3_ = g * a2_;
}

StateVariableFilter::Out StateVariableFilter::Process(double x) {
  const double v3 = x - ic2_;
  const double v1 = a1_ * ic1_ + a2_ * v3;
  const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
  ic1_ = 2 * v1 - ic1_;
  ic2_ = 2 * v2 - ic2_;
  return {v2, v1, x - k_ * v1 - v2};
}

std::vector<double> RenderAdditive(const std::vector<Partial>& partials, int attackLength, int loopLength,
                                   double attackTime) {
  const int total = attackLength + loopLength;
  std::vector<double> out(size_t(total), 0.0);
  // Attack blend: an exponential pinned to exactly 0 at the loop start, so the loop is steady.
  std::vector<double> blend(size_t(total), 0.0);
  // With no attack, end would be 1 and the blend would divide by zero; skipping it leaves the
  // sustain amplitudes throughout.
  if (attackLength > 0) {
    const double end = Exp(-attackLength / (attackTime * kSampleRate));
    for (int i = 0; i < attackLength; ++i)
      blend[size_t(i)] = (Exp(-i / (attackTime * kSampleRate)) - end) / (1.0 - end);
  }
  for (const Partial& p : partials) {
    const int64_t L = loopLength;
    for (int i = 0; i < total; ++i) {
      // Phase kept as an exact integer fraction of the loop: the loop repeats bit for bit.
      const int64_t step = (p.cycles * int64_t(i) + p.phase) % L;
      const double amplitude = p.sustain + (p.attack - p.sustain) * blend[size_t(i)];
      out[size_t(i)] += amplitude * SineCycle(double(step) / double(L));
    }
  }
  return out;
}

void AddSawPartials(std::vector<Partial>& partials, int64_t cycles, int loopLength, double gain,
                    double attackCutoff, double sustainCutoff, bool oddOnly, Random& phases, double maxHz) {
  const double hz = double(cycles) * kSampleRate / loopLength;
  for (int64_t h = 1; double(h) * hz < maxHz; h += oddOnly ? 2 : 1) {
    const double f = double(h) * hz;
    const double a = gain / double(h) / std::sqrt(1.0 + Pow(f / attackCutoff, 4.0));
    const double s = gain / double(h) / std::sqrt(1.0 + Pow(f / sustainCutoff, 4.0));
    partials.push_back({cycles * h, a, s, int64_t(phases.Uniform() * loopLength)});
  }
}

// For 440 Hz and 10 cycles, 760.27 rounds to 760 samples, so the loop sounds at about 440.16 Hz.
int LoopLength(double hz, int cycles) { return int(Floor(cycles * kSampleRate / hz + 0.5)); }

std::vector<int16_t> ToPcm16(const std::vector<double>& signal, double peak) {
  // The small floor keeps silent input from dividing by zero.
  double highest = 1e-9;
  for (double v : signal) highest = std::max(highest, std::abs(v));
  std::vector<int16_t> out;
  out.reserve(signal.size());
  for (double v : signal) out.push_back(int16_t(Floor(Clamp(v / highest * peak, -1.0, 1.0) * 32767.0 + 0.5)));
  return out;
}

}  // namespace media
