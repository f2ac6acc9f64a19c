#include "tools/media/exact_math.h"

#include <cmath>
#include <cstdint>

namespace media {

double Floor(double x) {
  // std::floor is exact on every IEEE platform; wrapped so callers need only this header.
  return std::floor(x);
}

namespace {

// sin on [-pi/4, pi/4] and cos on the same range, Taylor series carried far enough for double.
double SinKernel(double x) {
  const double x2 = x * x;
  return x * (1.0 + x2 * (-1.0 / 6 + x2 * (1.0 / 120 + x2 * (-1.0 / 5040 + x2 * (1.0 / 362880 +
         x2 * (-1.0 / 39916800 + x2 * (1.0 / 6227020800.0)))))));
}

double CosKernel(double x) {
  const double x2 = x * x;
  return 1.0 + x2 * (-0.5 + x2 * (1.0 / 24 + x2 * (-1.0 / 720 + x2 * (1.0 / 40320 +
         x2 * (-1.0 / 3628800 + x2 * (1.0 / 479001600.0))))));
}

}  // namespace

double Sin(double x) {
  const double quarter = Floor(x / (Pi / 2) + 0.5);
  const double r = x - quarter * (Pi / 2);
  const int64_t q = static_cast<int64_t>(quarter) & 3;
  switch (q) {
    case 0: return SinKernel(r);
    case 1: return CosKernel(r);
    case 2: return -SinKernel(r);
    default: return -CosKernel(r);
  }
}

double Cos(double x) { return Sin(x + Pi / 2); }

double Exp2(double x) {
  if (x < -1000) return 0.0;
  if (x > 1000) x = 1000;
  const double whole = Floor(x);
  const double f = (x - whole) * 0.69314718055994530942;  // 2^frac = e^(frac ln 2), frac in [0, 1)
  double term = 1.0, sum = 1.0;
  for (int n = 1; n < 20; ++n) {
    term *= f / n;
    sum += term;
  }
  return std::ldexp(sum, static_cast<int>(whole));
}

double Exp(double x) { return Exp2(x * 1.44269504088896340736); }

double Log2(double x) {
  int exponent = 0;
  const double m = std::frexp(x, &exponent);  // x = m * 2^e, m in [0.5, 1)
  // ln(m) through atanh: ln(m) = 2 atanh((m - 1) / (m + 1)).
  const double s = (m - 1.0) / (m + 1.0);
  const double s2 = s * s;
  double term = s, sum = 0.0;
  for (int n = 1; n < 40; n += 2) {
    sum += term / n;
    term *= s2;
  }
  return exponent + 2.0 * sum * 1.44269504088896340736;
}

double Pow(double base, double exponent) { return Exp2(exponent * Log2(base)); }

double Atan2(double y, double x) {
  if (x == 0.0 && y == 0.0) return 0.0;
  const double ax = x < 0 ? -x : x, ay = y < 0 ? -y : y;
  const bool swapped = ay > ax;
  double t = swapped ? ax / ay : ay / ax;  // in [0, 1]
  // Halve the argument twice (atan t = 2 atan(t / (1 + sqrt(1 + t^2)))) so the series converges fast.
  t = t / (1.0 + std::sqrt(1.0 + t * t));
  t = t / (1.0 + std::sqrt(1.0 + t * t));
  const double t2 = t * t;
  double term = t, sum = 0.0;
  for (int n = 1; n < 30; n += 2) {
    sum += term / n;
    term *= -t2;
  }
  double angle = 4.0 * sum;
  if (swapped) angle = Pi / 2 - angle;
  if (x < 0) angle = Pi - angle;
  return y < 0 ? -angle : angle;
}

}  // namespace media
