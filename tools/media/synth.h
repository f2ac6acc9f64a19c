#pragma once
// Building blocks of the instrument synthesizer: oscillators, filters, noise, and additive voices
// whose loops hold a whole number of cycles of every partial, so that they loop without a click.

#include <cstdint>
#include <vector>

#include "tools/media/random.h"

namespace media {

// Every sample is rendered at this rate; a sample plays at it when its base note is struck.
constexpr double kSampleRate = 33452.0;  // 8363 Hz * 4: C-4 with relative note +24

double SineCycle(double phase);  // sin(2 pi phase), from a table

// Zavalishin's trapezoidal state-variable filter: stable at any cutoff below Nyquist.
class StateVariableFilter {
 public:
  void Set(double cutoffHz, double q);
  struct Out {
    double low, band, high;
  };
  Out Process(double x);

 private:
  double a1_ = 0, a2_ = 0, a3_ = 0, k_ = 1, ic1_ = 0, ic2_ = 0;
};

// White noise in [-1, 1].
class Noise {
 public:
  explicit Noise(uint64_t seed) : random_(seed) {}
  double Next() { return random_.Uniform() * 2.0 - 1.0; }

 private:
  Random random_;
};

// A sine partial of an additive voice: `cycles` whole cycles per loop, its amplitude easing from
// `attack` to `sustain` over the attack part.
struct Partial {
  int64_t cycles;
  double attack, sustain;
  int64_t phase;  // in loop samples
};
// Attack part followed by one loop of `loopLength` samples.
std::vector<double> RenderAdditive(const std::vector<Partial>& partials, int attackLength, int loopLength,
                                   double attackTime);

// Adds saw-like partials (1/h, optionally odd harmonics only) of an oscillator with `cycles` per
// loop, shaped by low-pass curves for the attack and the sustain, below `maxHz`.
void AddSawPartials(std::vector<Partial>& partials, int64_t cycles, int loopLength, double gain,
                    double attackCutoff, double sustainCutoff, bool oddOnly, Random& phases,
                    double maxHz = 14000.0);

// Loop length holding `cycles` cycles of `hz`, rounded to whole samples.
int LoopLength(double hz, int cycles);

// Scales so the highest peak is `peak`, and converts.
std::vector<int16_t> ToPcm16(const std::vector<double>& signal, double peak);

}  // namespace media
