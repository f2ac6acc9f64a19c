/*
 * Runs DecodeIcon on the icon file made by the build: three sizes it must find, then three inputs
 * it must refuse. Both tests get their bytes from GeneratedIcon, so the generated folder has to be
 * filled first.
 */
#include "platform/host/window_icon.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<std::uint8_t> GeneratedIcon() {
  std::ifstream in(std::string(VELMORA_GENERATED_DIR) + "/icon/101.ico", std::ios::binary);
  // A file that cannot be opened gives an empty vector, which the first test asserts against
  // before decoding.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WindowIcon, PicksTheNearestSizeAndTurnsItUpright) {
  const std::vector<std::uint8_t> file = GeneratedIcon();
  ASSERT_FALSE(file.empty());
  for (const int wanted : {16, 32, 64}) {
    IconPixels icon;
    ASSERT_TRUE(DecodeIcon(file.data(), file.size(), wanted, icon)) << wanted;
    EXPECT_EQ(icon.width, wanted);
    EXPECT_EQ(icon.height, wanted);
    // A rounded badge: clear corners, an opaque middle.
    EXPECT_EQ(icon.argb.front() >> 24, 0u);
    // Alpha is the top byte. For 16 the index is 8 * 16 + 8 = 136.
    EXPECT_EQ(icon.argb[static_cast<size_t>(wanted / 2) * wanted + wanted / 2] >> 24, 255u);
  }
}

TEST(WindowIcon, RefusesWhatIsNotAnIcon) {
  std::vector<std::uint8_t> file = GeneratedIcon();
  IconPixels icon;
  EXPECT_FALSE(DecodeIcon(file.data(), 20, 32, icon));  // cut short
  file[2] = 2;                                          // a cursor file, not an icon
  EXPECT_FALSE(DecodeIcon(file.data(), file.size(), 32, icon));
  EXPECT_FALSE(DecodeIcon(nullptr, 0, 32, icon));
}

}  // namespace
