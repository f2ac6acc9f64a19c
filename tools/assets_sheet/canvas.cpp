/*
 * Draws in software on one row-by-row array of 32-bit pixels, with red in bits 16 to 23, green in
 * 8 to 15 and blue in 0 to 7. Lines and dots are broken into single pixels that pass through
 * Blend, which clips and mixes them. Fills, pastes and triangles clip their own ranges first and
 * then overwrite, because Row checks nothing. Labels are drawn by GDI directly on the same array,
 * using fonts kept in a shared cache. WritePng finally packs the array into three bytes per pixel.
 */
#include "tools/assets_sheet/canvas.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "platform/host/png_file.h"
#include "platform/win32/gdi.h"

namespace sheet {

namespace {

// Returns a signed int so that Mix can subtract a brighter channel from a darker one without
// wrapping round.
int Channel(std::uint32_t colour, int shift) { return static_cast<int>(colour >> shift & 0xFF); }

// Moves each channel from under towards over by coverage: 100 towards 200 at 0.25 gives 125. The
// top byte of the result is zero.
std::uint32_t Mix(std::uint32_t under, std::uint32_t over, float coverage) {
  const auto mix = [&](int shift) {
    const float value = Channel(under, shift) + (Channel(over, shift) - Channel(under, shift)) * coverage;
    return static_cast<std::uint32_t>(std::clamp(static_cast<int>(std::lround(value)), 0, 255)) << shift;
  };
  return mix(16) | mix(8) | mix(0);
}

// Measured from the floor, so it also holds left of zero: -0.25 gives 0.75, which agrees with the
// floor that Line takes for its base pixel.
float Fraction(float value) { return value - std::floor(value); }

// Fonts live as long as the program: a label costs no font look-up after the first.
class FontCache {
 public:
  ~FontCache() {
    // Failed creations are cached as null and have nothing to delete.
    for (auto& entry : fonts_)
      if (entry.second) DeleteObject(entry.second);
  }
  HFONT Get(int size, bool bold) {
    const auto key = std::make_pair(size, bold);
    const auto found = fonts_.find(key);
    if (found != fonts_.end()) return found->second;
    // A negative height asks GDI for the character height rather than the height of the whole
    // cell.
    const HFONT font = CreateFontA(-size, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH,
                                   "ARIAL");
    // A null font is stored too, so a size that failed once is not tried again.
    fonts_[key] = font;
    return font;
  }

 private:
  std::map<std::pair<int, bool>, HFONT> fonts_;
};

FontCache& Fonts() {
  static FontCache cache;
  return cache;
}

}  // namespace

// The width is widened before multiplying so that the pixel count is not computed in int.
Canvas::Canvas(int width, int height, std::uint32_t background)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, background) {}

void Canvas::Fill(int x, int y, int width, int height, std::uint32_t colour) {
  const int x0 = std::max(x, 0), x1 = std::min(x + width, width_);
  const int y0 = std::max(y, 0), y1 = std::min(y + height, height_);
  // A rectangle wholly left of the canvas gives x1 below x0: x = -8 with width 5 gives 0 and -3.
  // The max turns that into an empty range instead of a reversed one.
  for (int row = y0; row < y1; ++row) std::fill(Row(row) + x0, Row(row) + std::max(x0, x1), colour);
}

void Canvas::Blend(int x, int y, std::uint32_t colour, float coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0.0f) return;
  std::uint32_t& pixel = Row(y)[x];
  pixel = Mix(pixel, colour, std::min(coverage, 1.0f));
}

// Overwrites without mixing; both coordinates may be negative, and the part that falls outside is
// skipped.
void Canvas::Paste(const Canvas& source, int x, int y) {
  for (int row = 0; row < source.height_; ++row) {
    const int ty = y + row;
    if (ty < 0 || ty >= height_) continue;
    for (int column = 0; column < source.width_; ++column) {
      const int tx = x + column;
      if (tx >= 0 && tx < width_) Row(ty)[tx] = source.Row(row)[column];
    }
  }
}

// An odd last row or column is dropped: a width of 5 gives 2, made from columns 0 to 3.
Canvas Canvas::Halved() const {
  Canvas half(width_ / 2, height_ / 2);
  for (int y = 0; y < half.height_; ++y)
    for (int x = 0; x < half.width_; ++x) {
      const std::uint32_t corners[4] = {Row(2 * y)[2 * x], Row(2 * y)[2 * x + 1], Row(2 * y + 1)[2 * x],
                                        Row(2 * y + 1)[2 * x + 1]};
      std::uint32_t mean = 0;
      for (int shift : {16, 8, 0}) {
        int sum = 0;
        for (std::uint32_t c : corners) sum += Channel(c, shift);
        // Adding 2 rounds to nearest: 10, 10, 11 and 11 sum to 42 and give 11. Four times 255
        // still gives 255, so no channel spills into the next.
        mean |= static_cast<std::uint32_t>((sum + 2) / 4) << shift;
      }
      half.Row(y)[x] = mean;
    }
  return half;
}

// Xiaolin Wu's line: step along the major axis, share each step between the two nearest pixels.
void Canvas::Line(float x0, float y0, float x1, float y1, std::uint32_t colour, float opacity) {
  // Moves pixel centres from + 0.5 to whole numbers, so the rounding below finds the nearest
  // pixel.
  x0 -= 0.5f, y0 -= 0.5f, x1 -= 0.5f, y1 -= 0.5f;
  const bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
  // From here x is the major axis, whichever way the line runs; plot swaps the two back for steep
  // lines.
  if (steep) std::swap(x0, y0), std::swap(x1, y1);
  if (x0 > x1) std::swap(x0, x1), std::swap(y0, y1);
  const float dx = x1 - x0;
  // The major span is the larger one, so the gradient stays within -1 to 1; a line with almost no
  // length is treated as flat.
  const float gradient = dx < 1e-6f ? 0.0f : (y1 - y0) / dx;
  const auto plot = [&](int major, int minor, float coverage) {
    if (steep) Blend(minor, major, colour, coverage * opacity);
    else Blend(major, minor, colour, coverage * opacity);
  };
  // Keep the walk inside the picture: lines may run far outside a panel.
  const float limit = static_cast<float>(steep ? height_ : width_);
  if (!(x0 < limit + 1.0f && x1 > -2.0f)) return;  // also leaves out lines with a coordinate not a number
  const int first = static_cast<int>(std::lround(std::max(x0, -1.0f)));
  const int last = static_cast<int>(std::lround(std::min(x1, limit)));
  for (int x = first; x <= last; ++x) {
    float cover = 1.0f;
    // An end pixel counts by how much of it the line covers. A start at 2.3 lies in pixel 2, which
    // reaches from 1.5 to 2.5, so its cover is 0.2.
    if (x == static_cast<int>(std::lround(x0))) cover = 1.0f - Fraction(x0 + 0.5f);
    if (x == static_cast<int>(std::lround(x1))) cover = Fraction(x1 + 0.5f);
    // A walk of one step would get only one end's share, so it uses the length itself, with at
    // least half cover to keep tiny lines visible.
    if (first == last) cover = std::max(dx, 0.5f);
    // Computed from the true start rather than added up step by step, so a walk that begins at the
    // picture's edge is still on the line.
    const float y = y0 + gradient * (static_cast<float>(x) - x0);
    // Also skips a y that is not a number; converting such values to int would be undefined.
    if (!(std::fabs(y) < 1e6f)) continue;
    const int base = static_cast<int>(std::floor(y));
    // A y of 4.25 gives 0.75 to row 4 and 0.25 to row 5.
    plot(x, base, (1.0f - Fraction(y)) * cover);
    plot(x, base + 1, Fraction(y) * cover);
  }
}

void Canvas::ThickLine(float x0, float y0, float x1, float y1, std::uint32_t colour, float width) {
  const float dx = x1 - x0, dy = y1 - y0;
  const float length = std::hypot(dx, dy);
  // Without a length there is no direction to take the normal from, so a dot of the same width
  // stands in.
  if (length < 1e-4f) {
    Dot(x0, y0, width * 0.5f, colour);
    return;
  }
  const float nx = -dy / length, ny = dx / length;
  const int strands = std::max(1, static_cast<int>(std::lround(width)));
  for (int i = 0; i < strands; ++i) {
    // Centres the strands on the line: three get offsets -0.9, 0 and 0.9. Spacing below one pixel
    // makes neighbours overlap, so no gaps show.
    const float offset = (static_cast<float>(i) - (strands - 1) * 0.5f) * 0.9f;
    Line(x0 + nx * offset, y0 + ny * offset, x1 + nx * offset, y1 + ny * offset, colour);
  }
}

void Canvas::Dot(float x, float y, float radius, std::uint32_t colour) {
  const int x0 = static_cast<int>(std::floor(x - radius - 1)), x1 = static_cast<int>(std::ceil(x + radius + 1));
  const int y0 = static_cast<int>(std::floor(y - radius - 1)), y1 = static_cast<int>(std::ceil(y + radius + 1));
  for (int py = y0; py <= y1; ++py)
    for (int px = x0; px <= x1; ++px) {
      // Coverage falls from 1 to 0 over one pixel around the rim: with radius 2 it is full up to
      // 1.5 from the centre, half at 2 and none from 2.5.
      const float distance = std::hypot(px + 0.5f - x, py + 0.5f - y);
      Blend(px, py, colour, std::clamp(radius + 0.5f - distance, 0.0f, 1.0f));
    }
}

void Canvas::Triangle(const float x[3], const float y[3], std::uint32_t colour) {
  // Twice the signed area; its sign tells the winding, and sign below flips the edge tests so that
  // inside is positive either way.
  const float area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  if (std::fabs(area) < 1e-8f || !std::isfinite(area)) return;
  // Keeps the corners small enough for the conversions to int below.
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(x[i]) < 1e6f && std::fabs(y[i]) < 1e6f)) return;
  const float sign = area > 0 ? 1.0f : -1.0f;
  const int left = std::max(0, static_cast<int>(std::floor(std::min({x[0], x[1], x[2]}))));
  const int right = std::min(width_ - 1, static_cast<int>(std::ceil(std::max({x[0], x[1], x[2]}))));
  const int top = std::max(0, static_cast<int>(std::floor(std::min({y[0], y[1], y[2]}))));
  const int bottom = std::min(height_ - 1, static_cast<int>(std::ceil(std::max({y[0], y[1], y[2]}))));
  const auto edge = [&](int a, int b, float px, float py) {
    return sign * ((x[b] - x[a]) * (py - y[a]) - (y[b] - y[a]) * (px - x[a]));
  };
  for (int py = top; py <= bottom; ++py)
    for (int px = left; px <= right; ++px) {
      const float cx = px + 0.5f, cy = py + 0.5f;
      // Centres exactly on an edge count as inside, so triangles sharing an edge leave no gap and
      // the later one wins there.
      if (edge(0, 1, cx, cy) >= 0 && edge(1, 2, cx, cy) >= 0 && edge(2, 0, cx, cy) >= 0) Row(py)[px] = colour;
    }
}

void Canvas::Text(int x, int y, const std::string& text, std::uint32_t colour, int size, bool bold) {
  const HFONT font = Fonts().Get(size, bold);
  if (!font) return;
  PixelTarget target;
  // GDI gets the canvas memory itself, so nothing is copied back; pitch is in bytes and the masks
  // match the channel order of Colour.
  target.bits = reinterpret_cast<std::uint8_t*>(pixels_.data());
  target.width = width_;
  target.height = height_;
  target.pitch = static_cast<std::ptrdiff_t>(width_) * 4;
  target.bitsPerPixel = 32;
  target.redMask = 0xFF0000;
  target.greenMask = 0x00FF00;
  target.blueMask = 0x0000FF;
  const HDC context = CreatePixelContext(target);
  if (!context) return;
  SelectObject(context, font);
  SetBkMode(context, TRANSPARENT);
  // GDI keeps red in the lowest byte, the reverse of the canvas, so the channels are passed one by
  // one.
  SetTextColor(context, RGB(static_cast<BYTE>(Channel(colour, 16)), static_cast<BYTE>(Channel(colour, 8)),
                            static_cast<BYTE>(Channel(colour, 0))));
  ExtTextOutA(context, x, y, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  // The font stays in the cache for later labels; just the context goes.
  DeleteDC(context);
}

bool Canvas::WritePng(const std::string& path) const {
  // Rows are packed without padding, which is why the stride passed below is width times 3.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width_) * height_ * 3);
  for (std::size_t i = 0; i < pixels_.size(); ++i) {
    rgb[i * 3] = static_cast<std::uint8_t>(Channel(pixels_[i], 16));
    rgb[i * 3 + 1] = static_cast<std::uint8_t>(Channel(pixels_[i], 8));
    rgb[i * 3 + 2] = static_cast<std::uint8_t>(Channel(pixels_[i], 0));
  }
  return SUCCEEDED(WritePngFile(path.c_str(), rgb.data(), width_, height_, width_ * 3));
}

}  // namespace sheet
