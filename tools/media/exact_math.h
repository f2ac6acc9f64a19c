#pragma once
// Transcendental functions built only from +, -, *, / and sqrt, which IEEE 754 rounds the same
// everywhere, so that generated assets are identical byte for byte on every machine.

namespace media {

constexpr double Pi = 3.14159265358979323846;
constexpr double TwoPi = 2.0 * Pi;

double Sin(double x);
double Cos(double x);
double Exp2(double x);
double Exp(double x);
double Log2(double x);
double Pow(double base, double exponent);  // base > 0
double Atan2(double y, double x);
double Floor(double x);

inline double Clamp(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }
inline double Saturate(double x) { return Clamp(x, 0.0, 1.0); }
inline double Mix(double a, double b, double t) { return a + (b - a) * t; }
inline double SmoothStep(double edge0, double edge1, double x) {
  const double t = Saturate((x - edge0) / (edge1 - edge0));
  return t * t * (3.0 - 2.0 * t);
}
// Frequency of a note in semitones from middle A (440 Hz).
inline double NoteFrequency(double semitonesFromA4) { return 440.0 * Exp2(semitonesFromA4 / 12.0); }

}  // namespace media
