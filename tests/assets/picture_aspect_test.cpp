// How the demo's 4:3 pictures meet modes of other shapes, seen in the frames of headless runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "demo_runs.h"

namespace {

const char* Named(PictureAspect aspect) {
  return aspect == PictureAspect::Wide ? "wide" : aspect == PictureAspect::FourByThree ? "4-3" : "stretch";
}

// The frame a full-screen run in the given mode shows at a demo time, shown from a moment
// before it.
Frame Shot(const std::string& mode, PictureAspect aspect, double time) {
  const std::filesystem::path folder =
      FreshFolder(("velmora-aspect-" + mode + "-" + Named(aspect) + "-" + std::to_string(time)).c_str());
  std::filesystem::current_path(folder);  // no music: silent
  HostOptions options;
  std::string error;
  const std::string modeWord = mode + "x32";
  const char* words[] = {"velmora", "--headless", "--ok", "--sound", "none", "--mode", modeWord.c_str()};
  EXPECT_TRUE(ParseHostOptions(static_cast<int>(std::size(words)), words, options, error)) << error;
  options.aspect = aspect;
  options.start = time - 0.25;
  options.until = time + 0.1;
  options.shots = {time};
  options.outputFolder = folder.string();
  EXPECT_EQ(RunDemo(options), 0);
  const Frame frame = ReadFrame(folder / ShotName(time));
  EXPECT_GT(frame.width, 0) << "no shot at " << time << " s in " << mode;
  return frame;
}

// A moment in each scene with a picture behind it, and in the two whose meshes fill the view.
constexpr double kMoments[] = {10.0, 84.0, 90.0, 145.0, 170.0, 195.0};

// The original display offered 4:3 modes alone: in them every choice draws what was always drawn.
TEST(PictureAspect, EveryChoiceDrawsTheSameFramesInAFourByThreeMode) {
  for (const double time : kMoments) {
    const Frame stretched = Shot("1024x768", PictureAspect::Stretch, time);
    for (const PictureAspect aspect : {PictureAspect::Wide, PictureAspect::FourByThree}) {
      const Frame frame = Shot("1024x768", aspect, time);
      EXPECT_TRUE(frame.rgb == stretched.rgb) << Named(aspect) << " at " << time << " s";
    }
  }
}

// The mean colour of a block of a frame, the block given in fractions of the region
// (left, top, width, height) it lies in.
struct Region {
  int left, top, width, height;
};
std::array<double, 3> BlockMean(const Frame& frame, const Region& region, double x0, double y0, double x1, double y1) {
  std::array<double, 3> sum{};
  int count = 0;
  for (int y = region.top + static_cast<int>(y0 * region.height); y < region.top + static_cast<int>(y1 * region.height); ++y)
    for (int x = region.left + static_cast<int>(x0 * region.width); x < region.left + static_cast<int>(x1 * region.width); ++x) {
      for (int c = 0; c < 3; ++c) sum[c] += frame.At(x, y)[c];
      ++count;
    }
  for (double& channel : sum) channel /= count;
  return sum;
}

// The largest difference of block means between two regions, over a grid of blocks.
double LargestBlockDifference(const Frame& a, const Region& inA, const Frame& b, const Region& inB) {
  constexpr int kColumns = 8, kRows = 6;
  double largest = 0;
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      const double x0 = double(column) / kColumns, x1 = double(column + 1) / kColumns;
      const double y0 = double(row) / kRows, y1 = double(row + 1) / kRows;
      const auto p = BlockMean(a, inA, x0, y0, x1, y1), q = BlockMean(b, inB, x0, y0, x1, y1);
      for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(p[c] - q[c]));
    }
  return largest;
}

// Outside the region, every pixel is black.
bool BlackAround(const Frame& frame, const Region& region) {
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      const bool inside = x >= region.left && x < region.left + region.width && y >= region.top && y < region.top + region.height;
      const std::uint8_t* p = frame.At(x, y);
      if (!inside && (p[0] | p[1] | p[2])) return false;
    }
  return true;
}

// Wide modes show the 4:3 picture in their middle with more to the sides; between bars, it is
// the whole picture at the mode's height. The middle is compared, block by block, with the 4:3
// mode's frame: the same picture drawn at another size.
TEST(PictureAspect, AWideModeHoldsTheFourByThreePictureInItsMiddle) {
  struct Case {
    const char* mode;
    PictureAspect aspect;
    Region picture;      // where the 4:3 picture lies
    bool barsAround;     // and all else is black
  };
  const Case cases[] = {
      {"1920x1080", PictureAspect::Wide, {240, 0, 1440, 1080}, false},
      {"2560x1080", PictureAspect::Wide, {560, 0, 1440, 1080}, false},
      {"1920x1200", PictureAspect::Wide, {160, 0, 1600, 1200}, false},
      {"1920x1080", PictureAspect::FourByThree, {240, 0, 1440, 1080}, true},
      {"1280x1024", PictureAspect::Wide, {0, 32, 1280, 960}, true},
  };
  for (const double time : {84.0, 170.0}) {
    const Frame classic = Shot("1024x768", PictureAspect::Wide, time);
    for (const Case& c : cases) {
      const Frame frame = Shot(c.mode, c.aspect, time);
      SCOPED_TRACE(std::string(c.mode) + " " + Named(c.aspect) + " at " + std::to_string(time) + " s");
      EXPECT_LT(LargestBlockDifference(frame, c.picture, classic, Region{0, 0, 1024, 768}), 12.0);
      EXPECT_EQ(BlackAround(frame, c.picture), c.barsAround);
    }
  }
}

// The eclipse's disc at the middle of the asteroid scene's backdrop, its centre a third of the
// way down the viewport: how much wider than high it is, measured from the centre out to where
// the bright ring round it begins (upwards only: the asteroid passes over its lower half).
double DiscProportion(const Frame& frame) {
  const int cx = frame.width / 2, cy = static_cast<int>(0.35 * frame.height);
  // The ring is white to yellow; the asteroid passing over the disc is lit in blues.
  auto inDisc = [&](int x, int y) { return frame.At(x, y)[0] <= 200 || frame.At(x, y)[1] <= 160; };
  auto reach = [&](int dx, int dy) {
    int steps = 0;
    for (int x = cx, y = cy; x >= 0 && x < frame.width && y >= 0 && y < frame.height && inDisc(x, y); x += dx, y += dy)
      ++steps;
    return steps;
  };
  EXPECT_TRUE(inDisc(cx, cy)) << "no disc at the middle of a " << frame.width << " x " << frame.height << " frame";
  return double(reach(-1, 0) + reach(1, 0)) / (2 * reach(0, -1));
}

TEST(PictureAspect, TheEclipseKeepsItsShapeInEveryWideMode) {
  const double classic = DiscProportion(Shot("1024x768", PictureAspect::Wide, 84.0));
  EXPECT_NEAR(classic, 4.0 / 3.0, 0.1);  // the 4:3 picture's own proportion
  for (const char* mode : {"1280x720", "1920x1080", "2560x1080", "1920x1200"})
    EXPECT_NEAR(DiscProportion(Shot(mode, PictureAspect::Wide, 84.0)) / classic, 1.0, 0.03) << mode;
  // Stretched, the disc widens with the mode, as it did before wide modes kept its shape.
  EXPECT_NEAR(DiscProportion(Shot("1920x1080", PictureAspect::Stretch, 84.0)) / classic, 4.0 / 3.0, 0.05);
}

}  // namespace
