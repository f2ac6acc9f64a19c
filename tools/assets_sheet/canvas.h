#pragma once
// A picture in memory for the asset sheets: XRGB pixels, drawing of lines, dots, triangles and
// labels, and writing as PNG.

#include <cstdint>
#include <string>
#include <vector>

namespace sheet {

constexpr std::uint32_t Colour(int red, int green, int blue) {
  return static_cast<std::uint32_t>(red) << 16 | static_cast<std::uint32_t>(green) << 8 |
         static_cast<std::uint32_t>(blue);
}

class Canvas {
 public:
  Canvas(int width, int height, std::uint32_t background = 0);

  int Width() const { return width_; }
  int Height() const { return height_; }
  std::uint32_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  const std::uint32_t* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }

  void Fill(int x, int y, int width, int height, std::uint32_t colour);
  // Mixes colour over the pixel with coverage 0 .. 1; pixels outside are left alone.
  void Blend(int x, int y, std::uint32_t colour, float coverage);
  // Copies another canvas with its top left corner at (x, y), clipped to this one.
  void Paste(const Canvas& source, int x, int y);
  // The picture at half size, each pixel the mean of four.
  Canvas Halved() const;

  // Anti-aliased line of about one pixel, end points in pixel units (pixel centres at + 0.5).
  void Line(float x0, float y0, float x1, float y1, std::uint32_t colour, float opacity = 1.0f);
  // A line of the given width made of parallel one-pixel lines.
  void ThickLine(float x0, float y0, float x1, float y1, std::uint32_t colour, float width);
  void Dot(float x, float y, float radius, std::uint32_t colour);
  // Filled triangle, no anti-aliasing, pixel centres inside the triangle (either winding).
  void Triangle(const float x[3], const float y[3], std::uint32_t colour);
  // Text with the top of its cell at (x, y); does nothing when no font is available.
  void Text(int x, int y, const std::string& text, std::uint32_t colour, int size = 14, bool bold = false);

  // 8-bit RGB PNG; false when the file cannot be written.
  bool WritePng(const std::string& path) const;

 private:
  int width_, height_;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace sheet
