#pragma once
// Trigonometry built from IEEE basic operations only, so that generated assets are bit-identical
// on every machine whatever its maths library does in the last place.

#include <cmath>

namespace geometry {

constexpr double kPi = 3.14159265358979323846;

inline double Sqrt(double x) { return std::sqrt(x); }  // correctly rounded by IEEE 754

// sin and cos on [-pi/4, pi/4] by their Taylor series, which converge to double precision there.
inline double SinKernel(double x) {
  const double x2 = x * x;
  double term = x, sum = x;
  for (int k = 1; k <= 10; ++k) {
    term *= -x2 / ((2.0 * k) * (2.0 * k + 1.0));
    sum += term;
  }
  return sum;
}

inline double CosKernel(double x) {
  const double x2 = x * x;
  double term = 1.0, sum = 1.0;
  for (int k = 1; k <= 10; ++k) {
    term *= -x2 / ((2.0 * k - 1.0) * (2.0 * k));
    sum += term;
  }
  return sum;
}

inline void SinCos(double angle, double& s, double& c) {
  const double quarter = kPi / 2.0;
  const double n = std::floor(angle / quarter + 0.5);
  const double r = angle - n * quarter;
  const double sr = SinKernel(r), cr = CosKernel(r);
  switch (static_cast<long long>(n) & 3) {
    case 0: s = sr; c = cr; break;
    case 1: s = cr; c = -sr; break;
    case 2: s = -sr; c = -cr; break;
    default: s = -cr; c = sr; break;
  }
}

inline double Sin(double angle) { double s, c; SinCos(angle, s, c); return s; }
inline double Cos(double angle) { double s, c; SinCos(angle, s, c); return c; }

// atan on [0, 1] by halving the argument twice, then the series.
inline double AtanUnit(double x) {
  for (int i = 0; i < 3; ++i) x = x / (1.0 + Sqrt(1.0 + x * x));
  const double x2 = x * x;
  double term = x, sum = x;
  for (int k = 1; k <= 12; ++k) {
    term *= -x2;
    sum += term / (2.0 * k + 1.0);
  }
  return sum * 8.0;
}

inline double Atan2(double y, double x) {
  if (x == 0.0 && y == 0.0) return 0.0;
  const double ax = std::fabs(x), ay = std::fabs(y);
  double a = ay <= ax ? AtanUnit(ay / ax) : kPi / 2.0 - AtanUnit(ax / ay);
  if (x < 0.0) a = kPi - a;
  return y < 0.0 ? -a : a;
}

inline double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline double Lerp(double a, double b, double t) { return a + (b - a) * t; }
inline double SmoothStep(double e0, double e1, double x) {
  const double t = Clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

}  // namespace geometry
