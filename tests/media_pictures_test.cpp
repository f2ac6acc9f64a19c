/*
 * Checks the generated texture, logo and icon pictures, the BMP and ICO encoders that write them,
 * and the maths functions that media supplies in place of the standard library's. Most tests find
 * a recipe by its stored name, make its picture in memory and then examine either the pixels or
 * the encoded bytes; nothing here reads or writes a file on disk. The two tables of names and
 * sizes drive the parameterised suites, so a table row becomes one test. ParseBmpHeader serves as
 * a checking tool in the size tests and is itself tested on damaged input further down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tools/media/bitmap_file.h"
#include "tools/media/exact_math.h"
#include "tools/media/textures.h"

namespace {

using media::BmpInfo;
using media::Image;

// One row of the tables below and the parameter of both suites; the name has to match a recipe's
// storedName exactly, case included.
struct ExpectedBitmap {
  const char* storedName;
  int width, height;
};

// The names and sizes the demo's texture registry and resource compiler rely on.
const ExpectedBitmap kTextures[] = {
    {"IMAGE12.BMP", 256, 256}, {"METAL1.BMP", 256, 256}, {"DEVIL.BMP", 512, 512}, {"DEVIL1.BMP", 512, 512},
    {"WALL2.BMP", 256, 256},   {"DECKE.BMP", 128, 128},  {"BODEN2.BMP", 128, 128}, {"HENGBOD.BMP", 256, 256},
    {"ENVI.BMP", 128, 128},    {"DROID.BMP", 128, 128},  {"GLASS.BMP", 64, 128},   {"SURFACE.BMP", 128, 128},
    {"DEVIL1W.BMP", 1024, 512}, {"IMAGE12W.BMP", 512, 256}, {"DEVILW.BMP", 768, 768},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ExpectedBitmap; without it a failing parameter would be printed as raw bytes.
void PrintTo(const ExpectedBitmap& bitmap, std::ostream* out) { *out << bitmap.storedName; }

// The textures that repeat across their meshes, floors or scrolling layers.
const ExpectedBitmap kTilingTextures[] = {
    {"METAL1.BMP", 256, 256}, {"WALL2.BMP", 256, 256}, {"DECKE.BMP", 128, 128}, {"BODEN2.BMP", 128, 128},
    {"HENGBOD.BMP", 256, 256}, {"GLASS.BMP", 64, 128}, {"SURFACE.BMP", 128, 128},
};

// The result points into the catalogue, not to a copy, and is null when no recipe has the name.
const media::TextureRecipe* FindRecipe(const std::string& name) {
  for (const auto& recipe : media::TextureCatalogue())
    if (recipe.storedName == name) return &recipe;
  return nullptr;
}

// A failed ASSERT here leaves only this helper: it keeps an empty info from being dereferenced,
// but the calling test carries on.
void ExpectValid24BitBmp(const std::vector<uint8_t>& file, int width, int height) {
  const std::optional<BmpInfo> info = media::ParseBmpHeader(file);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->width, width);
  EXPECT_EQ(info->height, height);  // positive: stored bottom-up
  EXPECT_EQ(info->bitsPerPixel, 24);
  EXPECT_EQ(info->compression, 0u);
  EXPECT_EQ(info->pixelOffset, 54u);  // no colour table
  // Rows are rounded up to a multiple of four bytes: width 3 gives (9 + 3) & ~3 = 12, while width
  // 64 gives 195 & ~3 = 192, which needs no padding.
  const size_t rowBytes = (size_t(width) * 3 + 3) & ~size_t(3);
  EXPECT_EQ(file.size(), 54 + rowBytes * size_t(height));
}

// Order matters as well as content: entry i must have the name in row i. The sizes are compared
// first, and fatally, so that the loop cannot index past the end of kTextures.
TEST(MediaPictures, CatalogueHoldsTheTexturesInRegistrationOrder) {
  const auto& catalogue = media::TextureCatalogue();
  ASSERT_EQ(catalogue.size(), std::size(kTextures));
  for (size_t i = 0; i < catalogue.size(); ++i) EXPECT_EQ(catalogue[i].storedName, kTextures[i].storedName);
}

class TextureFile : public testing::TestWithParam<ExpectedBitmap> {};

TEST_P(TextureFile, IsA24BitBmpOfItsListedSize) {
  const media::TextureRecipe* recipe = FindRecipe(GetParam().storedName);
  ASSERT_NE(recipe, nullptr);
  ExpectValid24BitBmp(media::EncodeBmp24(recipe->make()), GetParam().width, GetParam().height);
}

// Where a texture wraps, the step from its last column (row) to its first must look like a step
// between neighbours inside the picture: no larger than the largest of those.
class TilingTexture : public testing::TestWithParam<ExpectedBitmap> {};

TEST_P(TilingTexture, IsSeamlessWhereItWraps) {
  const media::TextureRecipe* recipe = FindRecipe(GetParam().storedName);
  ASSERT_NE(recipe, nullptr);
  // Without this, a recipe that tiles in neither direction would skip both passes of the loop
  // below and pass unchecked.
  ASSERT_TRUE(recipe->tilesAcross || recipe->tilesDown);
  const Image image = recipe->make();
  const int w = image.Width(), h = image.Height();
  // Mean colour difference between column a and column b (or rows, when `rows` is set).
  auto step = [&](bool rows, int a, int b) {
    double sum = 0;
    const int n = rows ? w : h;
    for (int i = 0; i < n; ++i) {
      const media::Color p = rows ? image.At(i, a) : image.At(a, i), q = rows ? image.At(i, b) : image.At(b, i);
      sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
    }
    return sum / n;
  };
  for (const bool rows : {false, true}) {
    if (rows ? !recipe->tilesDown : !recipe->tilesAcross) continue;
    const int n = rows ? h : w;
    double largest = 0;
    // For 256 columns this covers the pairs 0-1 to 254-255; the wrapping pair 255-0 is left out
    // and then measured against the largest of them.
    for (int i = 0; i + 1 < n; ++i) largest = std::max(largest, step(rows, i, i + 1));
    EXPECT_LE(step(rows, n - 1, 0), largest + 1e-9) << (rows ? "top and bottom" : "left and right") << " edges";
  }
}

// GoogleTest allows only letters, digits and underscores in a parameter's name, so the extension
// goes: "METAL1.BMP" becomes METAL1. The stems must also be unique within a suite.
std::string StemOf(const testing::TestParamInfo<ExpectedBitmap>& info) {
  const std::string name = info.param.storedName;
  return name.substr(0, name.find('.'));
}
INSTANTIATE_TEST_SUITE_P(Media, TextureFile, testing::ValuesIn(kTextures), StemOf);
INSTANTIATE_TEST_SUITE_P(Media, TilingTexture, testing::ValuesIn(kTilingTextures), StemOf);

TEST(MediaPictures, EveryTextureHasContrast) {
  // A generator that failed quietly would leave a plain picture.
  for (const auto& recipe : media::TextureCatalogue()) {
    const Image image = recipe.make();
    // Both start beyond the expected values, so the first pixel replaces them; a picture of one
    // colour ends with a difference of 0.
    double lo = 1e9, hi = -1e9;
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x) {
        lo = std::min(lo, media::Luminance(image.At(x, y)));
        hi = std::max(hi, media::Luminance(image.At(x, y)));
      }
    EXPECT_GT(hi - lo, 0.25) << recipe.storedName;
  }
}

// A wide backdrop is its square picture with more of the same world round it: its middle is
// the square picture (to within a star's faint spike from the sides), and the sides go on from
// the square picture's edges without a step.
TEST(MediaPictures, WideBackdropsHoldTheirSquarePictureInTheMiddle) {
  struct Case {
    const char* square;
    const char* wide;
    double largestDifference;  // in 8-bit levels
  };
  for (const Case& c : {Case{"DEVIL1.BMP", "DEVIL1W.BMP", 0.0}, Case{"IMAGE12.BMP", "IMAGE12W.BMP", 2.0},
                        Case{"DEVIL.BMP", "DEVILW.BMP", 0.0}}) {
    const Image square = FindRecipe(c.square)->make(), wide = FindRecipe(c.wide)->make();
    // These two checks keep the offsets below from going negative, and so every read at x +
    // offset, y + rowOffset inside the wide picture.
    ASSERT_GT(wide.Width(), square.Width()) << c.wide;
    ASSERT_GE(wide.Height(), square.Height()) << c.wide;
    // DEVIL1 (512 by 512) in DEVIL1W (1024 by 512) gives offsets 256 and 0; DEVIL in DEVILW (768
    // by 768) gives 128 and 128.
    const int offset = (wide.Width() - square.Width()) / 2, rowOffset = (wide.Height() - square.Height()) / 2;
    double largest = 0;
    for (int y = 0; y < square.Height(); ++y)
      for (int x = 0; x < square.Width(); ++x) {
        const media::Color p = square.At(x, y), q = wide.At(x + offset, y + rowOffset);
        // Adding 0.0 makes each difference a double, since std::max over a braced list needs all
        // its elements to have one type.
        largest = std::max({largest, std::abs(media::ToByte(p.r) - media::ToByte(q.r)) + 0.0,
                            std::abs(media::ToByte(p.g) - media::ToByte(q.g)) + 0.0,
                            std::abs(media::ToByte(p.b) - media::ToByte(q.b)) + 0.0});
      }
    EXPECT_LE(largest, c.largestDifference) << c.wide;

    // Across each edge of the square picture the wide one steps no more than its columns do
    // on average elsewhere, times a few: no seam.
    auto step = [&](int a, int b) {
      double sum = 0;
      for (int y = 0; y < wide.Height(); ++y) {
        const media::Color p = wide.At(a, y), q = wide.At(b, y);
        sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
      }
      return sum / wide.Height();
    };
    double mean = 0;
    for (int x = 0; x + 1 < wide.Width(); ++x) mean += step(x, x + 1) / (wide.Width() - 1);
    // The edges lie between columns: with offset 256 and a square 512 wide, the pairs tested are
    // 255-256 and 767-768.
    for (const int edge : {offset, offset + square.Width()}) EXPECT_LE(step(edge - 1, edge), 3 * mean) << c.wide << " at " << edge;
  }
}

TEST(MediaPictures, ParticleSpriteIsBlackAtItsBorder) {
  // The particles are added onto the picture: any light at the border would draw squares.
  const Image sprite = FindRecipe("DROID.BMP")->make();
  const int n = sprite.Width();
  // One pass walks all four sides, using the width for both directions, so the sprite has to be
  // square. The limit is half of one 8-bit level.
  for (int i = 0; i < n; ++i)
    for (const auto& [x, y] : {std::pair{i, 0}, std::pair{i, n - 1}, std::pair{0, i}, std::pair{n - 1, i}})
      EXPECT_LT(media::Luminance(sprite.At(x, y)), 0.5 / 255) << x << "," << y;
  // The bright centre keeps an entirely black sprite from passing.
  EXPECT_GT(media::Luminance(sprite.At(n / 2, n / 2)), 0.9);
}

TEST(MediaPictures, AboutLogoIs120By100) {
  ExpectValid24BitBmp(media::EncodeBmp24(media::MakeLogoPicture()), 120, 100);
}

TEST(MediaPictures, BmpRowsAreBottomUpBgrAndPaddedToFourBytes) {
  // Three pixels take 9 bytes, padded to 12, so the bottom row fills bytes 54 to 65 of the file
  // and the top row starts at 66. Pixels not set here are expected to be black.
  Image image(3, 2);
  image.At(0, 0) = {1, 0, 0};    // top left red
  image.At(2, 1) = {0, 0, 1};    // bottom right blue
  const std::vector<uint8_t> file = media::EncodeBmp24(image);
  ExpectValid24BitBmp(file, 3, 2);
  // First stored row is the bottom one: blue in its last pixel, then three bytes of padding.
  const std::vector<uint8_t> bottom(file.begin() + 54, file.begin() + 66);
  EXPECT_EQ(bottom, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0}));
  const std::vector<uint8_t> top(file.begin() + 66, file.begin() + 69);
  EXPECT_EQ(top, (std::vector<uint8_t>{0, 0, 255}));
  const BmpInfo info = *media::ParseBmpHeader(file);
  // BmpPixel takes picture coordinates with y counted from the top, so it has to undo the
  // bottom-up storage to find the red pixel at 0, 0.
  EXPECT_DOUBLE_EQ(media::BmpPixel(file, info, 0, 0).r, 1.0);
  EXPECT_DOUBLE_EQ(media::BmpPixel(file, info, 2, 1).b, 1.0);
}

TEST(MediaPictures, BmpHeaderCheckRejectsDamagedFiles) {
  std::vector<uint8_t> file = media::EncodeBmp24(Image(4, 4));
  // One missing byte at the end leaves the header intact, so the parser must compare the file's
  // length with the size the header implies.
  std::vector<uint8_t> truncated(file.begin(), file.end() - 1);
  EXPECT_FALSE(media::ParseBmpHeader(truncated).has_value());
  std::vector<uint8_t> wrongMagic = file;
  wrongMagic[0] = 'X';
  EXPECT_FALSE(media::ParseBmpHeader(wrongMagic).has_value());
  EXPECT_FALSE(media::ParseBmpHeader({}).has_value());
}

// Little-endian, with no bounds check, so callers make sure the bytes exist. The top byte is made
// unsigned before the shift because a value of 128 or more shifted by 24 does not fit a signed
// int.
uint32_t Read32(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }
uint16_t Read16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

TEST(MediaPictures, IconHoldsSeveral32BitSizesWithTransparentCorners) {
  const std::vector<media::RgbaImage> sizes = media::MakeIconPictures();
  const std::vector<uint8_t> ico = media::EncodeIco(sizes);
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(Read16(ico, 0), 0);
  EXPECT_EQ(Read16(ico, 2), 1);
  ASSERT_EQ(Read16(ico, 4), sizes.size());
  ASSERT_GE(sizes.size(), 3u);
  for (size_t i = 0; i < sizes.size(); ++i) {
    // A 6-byte file header comes first, then one 16-byte directory entry per picture: picture 2
    // has its entry at 38.
    const size_t entry = 6 + 16 * i;
    const int side = sizes[i].Width();
    // The directory keeps the width in a single byte, so this comparison holds only for sides
    // below 256.
    EXPECT_EQ(ico[entry], side);
    EXPECT_EQ(Read16(ico, entry + 6), 32);
    const uint32_t bytes = Read32(ico, entry + 8), offset = Read32(ico, entry + 12);
    // Must come before the reads at offset, which would otherwise follow a bad directory entry
    // past the end of the file.
    ASSERT_LE(size_t(offset) + bytes, ico.size());
    EXPECT_EQ(Read32(ico, offset + 4), uint32_t(side));
    EXPECT_EQ(Read32(ico, offset + 8), uint32_t(2 * side));  // picture and mask
    EXPECT_EQ(Read16(ico, offset + 14), 32);
    // Header, 32-bit pixels, then a one-bit mask whose rows are padded to four bytes. Side 16
    // gives 40 + 1024 + 64 = 1128; side 48 needs 8 mask bytes a row.
    EXPECT_EQ(bytes, 40u + uint32_t(side * side * 4) + uint32_t((side + 31) / 32 * 4 * side));
    EXPECT_EQ(sizes[i].At(0, 0).a, 0.0) << "corner of the rounded badge";
    EXPECT_GT(sizes[i].At(side / 2, side / 2).a, 0.99);
  }
}

// Plain function pointers suffice because the lambdas in the table capture nothing; wrapping the
// std functions also settles which overload is meant.
struct MathCase {
  const char* name;
  double (*ours)(double);
  double (*reference)(double);
  double lo, hi;
};

TEST(MediaExactMath, AgreesWithTheLibraryOverTheRangesUsed) {
  const MathCase cases[] = {
      {"Sin", media::Sin, [](double x) { return std::sin(x); }, -200.0, 200.0},
      {"Cos", media::Cos, [](double x) { return std::cos(x); }, -50.0, 50.0},
      {"Exp2", media::Exp2, [](double x) { return std::exp2(x); }, -60.0, 30.0},
      {"Exp", media::Exp, [](double x) { return std::exp(x); }, -40.0, 20.0},
      {"Log2", media::Log2, [](double x) { return std::log2(x); }, 1e-6, 1e6},
      {"Atan2(x, 0.7)", [](double y) { return media::Atan2(y, 0.7); }, [](double y) { return std::atan2(y, 0.7); }, -5.0, 5.0},
      {"Atan2(0.3, x)", [](double x) { return media::Atan2(0.3, x); }, [](double x) { return std::atan2(0.3, x); }, -5.0, 5.0},
  };
  for (const MathCase& c : cases)
    for (int i = 0; i <= 1000; ++i) {
      // 1001 evenly spaced samples, both ends of the range included.
      const double x = c.lo + (c.hi - c.lo) * i / 1000.0;
      const double expected = c.reference(x);
      // The tolerance is absolute for results up to 1 and relative above, since Exp2 near 30
      // returns about 1e9, where a fixed 1e-9 would be finer than a double can resolve.
      EXPECT_NEAR(c.ours(x), expected, 1e-9 * std::max(1.0, std::abs(expected))) << c.name << " at " << x;
    }
  // Both arguments negative is a quadrant the table never reaches, as each of its Atan2 rows holds
  // one argument at a positive value.
  EXPECT_NEAR(media::Atan2(-0.3, -0.7), std::atan2(-0.3, -0.7), 1e-12);
  EXPECT_EQ(media::Atan2(0.0, 0.0), 0.0);
}

}  // namespace
