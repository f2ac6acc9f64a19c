#pragma once
// Pictures in floating point while they are drawn; row 0 is the top row.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

struct Color {
  double r = 0, g = 0, b = 0;
};
inline Color operator+(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Color operator-(Color a, Color b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Color operator*(Color a, double s) { return {a.r * s, a.g * s, a.b * s}; }
inline Color operator*(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Color Lerp(Color a, Color b, double t) { return a + (b - a) * t; }
inline double Luminance(Color c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }
Color Hex(uint32_t rgb);

// A colour ramp through evenly spaced stops, t in [0, 1].
Color Ramp(const std::vector<Color>& stops, double t);

class Image {
 public:
  Image(int width, int height) : width_(width), height_(height), pixels_(size_t(width) * height) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  Color& At(int x, int y) { return pixels_[size_t(y) * width_ + x]; }
  const Color& At(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }
  // Bilinear, coordinates in pixels, wrapping at the edges.
  Color SampleWrapped(double x, double y) const;

  // Calls shade(u, v) for every pixel centre, u and v in [0, 1) across the picture.
  template <typename Shader>
  void Fill(Shader shade) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        At(x, y) = shade((x + 0.5) / width_, (y + 0.5) / height_);
  }
  // The same for a picture of pictureWidth × pictureHeight pixels in the middle of a larger
  // image: u and v run past [0, 1) round it, and the picture's own pixels get exactly the u and v
  // the picture alone gives them.
  template <typename Shader>
  void FillAround(int pictureWidth, int pictureHeight, Shader shade) {
    const int firstColumn = (pictureWidth - width_) / 2, firstRow = (pictureHeight - height_) / 2;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        At(x, y) = shade((firstColumn + x + 0.5) / pictureWidth, (firstRow + y + 0.5) / pictureHeight);
  }

 private:
  int width_, height_;
  std::vector<Color> pixels_;
};

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;  // not premultiplied
};

class RgbaImage {
 public:
  RgbaImage(int width, int height) : width_(width), height_(height), pixels_(size_t(width) * height) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  Rgba& At(int x, int y) { return pixels_[size_t(y) * width_ + x]; }
  const Rgba& At(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }

 private:
  int width_, height_;
  std::vector<Rgba> pixels_;
};

uint8_t ToByte(double channel);

}  // namespace media
