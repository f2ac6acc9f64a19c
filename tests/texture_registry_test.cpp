/*
 * Covers the path of a texture from a name, through a decoded image held in a registry entry, to a
 * surface made on a device. Fixture tests write small files into a private working directory,
 * register them by relative name and inspect the entry or the surface. The registry outlives a
 * single test, so the fixture notes the names it registers and removes them afterwards. TGA files
 * are assembled byte by byte, which lets row order, run packets, truncation and size limits be
 * checked against known pixels.
 */
#include "assets/texture_registry.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/d3d/software_device.h"
#include "support/software_target.h"
#include "support/temporary_folder.h"

namespace {

// Runs a test inside a private working directory with its own registry file.
class TextureRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousDirectory = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it is saved above and put back in
    // TearDown, before the folder member deletes itself.
    std::filesystem::current_path(folder.path);
    setenv("XDG_CONFIG_HOME", (folder.path + "/config").c_str(), 1);
  }
  void TearDown() override {
    // This runs after a test's local SoftwareTarget is gone. Tests that make surfaces must release
    // them before they end, or the target's destructor finds references left on DirectDraw.
    for (const std::string& name : registered) RemoveTexture(name.c_str());
    std::filesystem::current_path(previousDirectory);
    unsetenv("XDG_CONFIG_HOME");
  }

  HRESULT Register(const std::string& name) {
    // Noted before the attempt, so refused names are removed too; that is harmless because
    // removing an unknown name returns S_OK.
    registered.push_back(name);
    return RegisterTexture(name.c_str(), 0, 0);
  }

  static void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (const auto parent = std::filesystem::path(path).parent_path(); !parent.empty())
      std::filesystem::create_directories(parent);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }

  static std::vector<std::uint8_t> ReadTestData(const std::string& name) {
    std::ifstream in(std::string(VELMORA_TEST_DATA) + "/resources/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  TemporaryFolder folder;
  std::filesystem::path previousDirectory;
  std::vector<std::string> registered;
};

TEST_F(TextureRegistryTest, BitmapResourcesRegisterOnceWhateverTheCase) {
  // No file of this name is written to the empty folder, so the image has to come from the
  // built-in resources.
  ASSERT_EQ(Register("Devil.bmp"), S_OK);
  TextureEntry* entry = FindTexture("DEVIL.BMP");
  ASSERT_NE(entry, nullptr);
  // Lookup ignores case, but the entry keeps the spelling it was first registered with.
  EXPECT_STREQ(entry->name, "Devil.bmp");
  EXPECT_EQ(entry->width, 3u);
  EXPECT_EQ(entry->height, 2u);
  EXPECT_EQ(entry->bitsPerPixel, 24u);
  EXPECT_NE(entry->bitmap, nullptr);

  // Differs from the first registration in case, stage and flags, yet must succeed and leave the
  // same entry in place.
  EXPECT_EQ(RegisterTexture("devil.bmp", 3, TEXTURE_PREFER_16BIT), S_OK);
  EXPECT_EQ(FindTexture("devil.bmp"), entry);
  EXPECT_EQ(entry->stage, 0u);  // the second registration changed nothing
  EXPECT_EQ(entry->flags, 0u);
  EXPECT_EQ(GetTextureSurface("Devil.bmp"), nullptr);  // no surface before a device makes one
}

TEST_F(TextureRegistryTest, NamesWithoutAnImageAreNotRegistered) {
  WriteFile("tex1.ppm", {'P', '6', '\n'});
  WriteFile("noext", {1, 2, 3});
  WriteFile("broken.bmp", ReadTestData("tiny24.bmp"));
  // The source is a readable bitmap; forced to 60 bytes it still opens but no longer holds a
  // complete picture.
  std::filesystem::resize_file("broken.bmp", 60);

  EXPECT_EQ(RegisterTexture(nullptr, 0, 0), E_INVALIDARG);
  // The first and last names have no file here, the others have unusable contents. All must fail
  // alike and leave neither an entry nor a surface.
  for (const char* name : {"IMAGE14.BMP", "tex1.ppm", "noext", "broken.bmp", "SANDSHOR.JPG"}) {
    EXPECT_EQ(Register(name), E_FAIL) << name;
    EXPECT_EQ(FindTexture(name), nullptr) << name;
    EXPECT_EQ(GetTextureSurface(name), nullptr) << name;
  }
}

TEST_F(TextureRegistryTest, FilesComeFromTheWorkingDirectoryThenTheMediaFolder) {
  // Without a registry file the folder is an empty string, not null.
  EXPECT_STREQ(GetMediaFolder(), "");
  WriteFile(folder.path + "/config/velmora/registry",
            std::vector<std::uint8_t>{});  // make the folder
  // The text mixes a # line, CRLF endings and a lower-case root key, all of which the reader has
  // to accept.
  std::ofstream(folder.path + "/config/velmora/registry")
      << "# media\r\nhkey_local_machine\\SOFTWARE\\Microsoft\\DirectX\\DXSDK Samples Path=" << folder.path
      << "/sdk\r\n";
  EXPECT_EQ(std::string(GetMediaFolder()), folder.path + "/sdk/D3DIM/Media/");

  WriteFile("local.bmp", ReadTestData("tiny8.bmp"));
  WriteFile(folder.path + "/sdk/D3DIM/Media/faraway.bmp", ReadTestData("tiny32.bmp"));
  ASSERT_EQ(Register("local.bmp"), S_OK);
  ASSERT_EQ(Register("faraway.bmp"), S_OK);
  // The colour depth tells which file was loaded: 8 bits for the one in the working directory, 32
  // for the one found only in the media folder.
  EXPECT_EQ(FindTexture("local.bmp")->bitsPerPixel, 8u);
  EXPECT_EQ(FindTexture("faraway.bmp")->bitsPerPixel, 32u);
  EXPECT_EQ(FindTexture("faraway.bmp")->width, 2u);
}

TEST_F(TextureRegistryTest, RemovedTexturesAreGone) {
  ASSERT_EQ(Register("Devil.bmp"), S_OK);
  WriteFile("other.bmp", ReadTestData("tiny24.bmp"));
  ASSERT_EQ(Register("other.bmp"), S_OK);
  EXPECT_EQ(RemoveTexture("DEVIL.bmp"), S_OK);
  EXPECT_EQ(FindTexture("Devil.bmp"), nullptr);
  EXPECT_NE(FindTexture("other.bmp"), nullptr);
  // Removing a name that is not there counts as success, which TearDown relies on.
  EXPECT_EQ(RemoveTexture("never-registered"), S_OK);
}

// A TGA file: header, then the stored bytes as given.
std::vector<std::uint8_t> Tga(int type, int width, int height, int depth, int descriptor,
                              const std::vector<std::uint8_t>& body, int colourMap = 0) {
  // An 18-byte header followed by a 3-byte id field. The leading 3 is the length of that field, so
  // a reader must skip "id!" before the pixels. Width and height fill their low bytes alone, which
  // limits them to 255.
  std::vector<std::uint8_t> file = {3, static_cast<std::uint8_t>(colourMap), static_cast<std::uint8_t>(type),
                                    0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    static_cast<std::uint8_t>(width), 0, static_cast<std::uint8_t>(height), 0,
                                    static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(descriptor),
                                    'i', 'd', '!'};
  const size_t headerSize = file.size();
  file.resize(headerSize + body.size());
  std::copy(body.begin(), body.end(), file.begin() + static_cast<std::ptrdiff_t>(headerSize));
  return file;
}

TEST_F(TextureRegistryTest, TgaRowsAndPackets) {
  // Decoded pixels hold red in the top byte, then green, blue and alpha, while the file stores
  // blue first. The bytes 1, 2, 3, 4 therefore become 0x03020104, and 24-bit pixels get alpha
  // 0xFF.
  constexpr std::uint32_t kRed = 0xFF0000FF, kGreen = 0x00FF00FF, kBlue = 0x0000FFFF, kGrey = 0x808080FF;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    std::vector<std::uint32_t> pixels;  // top row first
  };
  const std::vector<std::uint8_t> rows = {0, 0, 255, 0, 255, 0,  /* red green */ 255, 0, 0, 128, 128, 128};
  // Descriptor 0x20 means the top row is stored first, 0x00 the bottom row. A packet byte with its
  // high bit set is a run of its low seven bits plus one: 0x82 repeats a pixel three times. In the
  // overlong case 0x84 gives five blue pixels for a row of two, so three are dropped; the next run
  // fills the second stored row, which is the top one.
  const Case cases[] = {
      {"bottom-up.tga", Tga(2, 2, 2, 24, 0x00, rows), {kBlue, kGrey, kRed, kGreen}},
      {"top-down.tga", Tga(2, 2, 2, 24, 0x20, rows), {kRed, kGreen, kBlue, kGrey}},
      {"alpha.tga", Tga(2, 1, 1, 32, 0x20, {1, 2, 3, 4}), {0x03020104}},
      // A run of three red, then a raw packet of one green: rows of three, so the run fills
      // the first row and the raw pixel starts the second.
      {"runs.tga",
       Tga(10, 3, 2, 24, 0x20, {0x82, 0, 0, 255, 0x00, 0, 255, 0, 0x81, 128, 128, 128}),
       {kRed, kRed, kRed, kGreen, kGrey, kGrey}},
      // A run longer than the row: the pixels past its end are dropped, not carried over.
      {"overlong-run.tga", Tga(10, 2, 2, 24, 0x00, {0x84, 255, 0, 0, 0x81, 0, 255, 0}),
       {kGreen, kGreen, kBlue, kBlue}},
  };
  for (const Case& c : cases) {
    WriteFile(c.name, c.file);
    ASSERT_EQ(Register(c.name), S_OK) << c.name;
    const TextureEntry* entry = FindTexture(c.name);
    // TGA images are held as decoded pixels and leave bitmap null, the other way round from the
    // bitmap resource above.
    ASSERT_NE(entry->pixels, nullptr);
    EXPECT_EQ(entry->bitmap, nullptr);
    for (size_t i = 0; i < c.pixels.size(); ++i)
      EXPECT_EQ(entry->pixels[i], c.pixels[i]) << c.name << " pixel " << i;
  }
  EXPECT_EQ(FindTexture("runs.tga")->width, 3u);
  EXPECT_EQ(FindTexture("alpha.tga")->bitsPerPixel, 32u);
}

TEST_F(TextureRegistryTest, TgaFilesThatCannotBeReadAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
  };
  // Each case breaks one thing. The first needs 12 pixel bytes and has 5; in the second, packet
  // byte 0x01 announces two raw pixels but three bytes follow. Then come a header of 5 bytes out
  // of 18, a colour map, type 3 and a depth of 16 bits. The last announces 255 x 255 x 4 = 260100
  // bytes and brings 4.
  const Case cases[] = {
      {"truncated.tga", Tga(2, 2, 2, 24, 0, {0, 0, 255, 0, 255})},
      {"truncated-runs.tga", Tga(10, 4, 1, 24, 0, {0x01, 1, 2, 3})},
      {"short-header.tga", {0, 0, 2, 0, 0}},
      {"colour-mapped.tga", Tga(2, 1, 1, 24, 0, {1, 2, 3}, 1)},
      {"grey.tga", Tga(3, 1, 1, 8, 0, {1})},
      {"sixteen-bit.tga", Tga(2, 1, 1, 16, 0, {1, 2})},
      {"huge.tga", Tga(2, 255, 255, 32, 0, {1, 2, 3, 4})},
  };
  for (const Case& c : cases) {
    WriteFile(c.name, c.file);
    EXPECT_EQ(Register(c.name), E_FAIL) << c.name;
  }
}

// 0 when the file is refused and the entry left empty, with no more than 4 GiB of address space.
int ReadUnderFourGigabytes(const std::string& path) {
  // Lowering the hard limit cannot normally be undone and affects the whole process, so call this
  // only in a child process about to exit.
  const rlimit limit{std::size_t{4} << 30, std::size_t{4} << 30};
  setrlimit(RLIMIT_AS, &limit);
  TextureEntry entry;
  return ReadTgaFile(entry, path.c_str()) == E_FAIL && !entry.pixels && entry.width == 0 ? 0 : 1;
}

// A header announcing 65535 × 65535 run-length pixels, with as many bytes behind it as such a
// picture needs at the least (a sparse file), read where the memory for it is not there: the
// pixel count overflowed a signed int, the failed allocation went unnoticed and the rows were
// written through a null pointer.
TEST(TgaFile, APictureLargerThanTheMemoryThereIsRefused) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
  TemporaryFolder scratch;
  const std::string path = scratch.path + "/enormous.tga";
  {
    // The inner scope closes the stream, so the header is on disk before resize_file sets the
    // length.
    std::ofstream out(path, std::ios::binary);
    const std::uint8_t header[18] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 32, 0x20};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
  }
  // A run packet covers at most 128 pixels, so a row of 65535 needs 512 of them, at 5 bytes each
  // for 32-bit pixels. That makes about 168 MB of file, while the decoded picture would take 65535
  // x 65535 x 4 bytes, almost 16 GiB.
  std::filesystem::resize_file(path, 18 + 65535ull * 512 * 5);
  // The statement runs in a child process, so neither the memory limit nor a crash touches the
  // test runner; a crash there fails the expectation.
  EXPECT_EXIT(std::_Exit(ReadUnderFourGigabytes(path)), testing::ExitedWithCode(0), "");
#endif
}

// A picture of the given size as an uncompressed 24-bit TGA, red in its top-left corner.
std::vector<std::uint8_t> PlainTga(int width, int height) {
  // TGA rows have no padding, so the body is exactly width x height x 3 bytes. All are 40, a dark
  // grey, except the first pixel.
  std::vector<std::uint8_t> body(static_cast<size_t>(width) * height * 3, 40);
  body[0] = 0;  // stored top row first: blue, green, red
  body[1] = 0;
  body[2] = 255;
  // Unlike Tga, this has no id field and writes sizes in two bytes, low byte first: a width of 300
  // is stored as 44, 1.
  std::vector<std::uint8_t> file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
                                    static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8), 24,
                                    0x20};
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

DDSURFACEDESC2 DescriptionOf(IDirectDrawSurface7* surface) {
  DDSURFACEDESC2 description{};
  // DirectDraw structures carry their own size, which must be set before the call.
  description.dwSize = sizeof description;
  surface->GetSurfaceDesc(&description);
  return description;
}

TEST_F(TextureRegistryTest, SurfacesFollowTheDevicesSizeRules) {
  SoftwareTarget target(16, 16);
  // Gives access to the capabilities this device holds, so that each case can pose as different
  // hardware. The cast throws if the target's device is of another class.
  auto& caps = dynamic_cast<SoftwareDevice&>(*target.device).caps;
  struct Case {
    const char* name;
    int width, height;
    DWORD textureCaps, maxWidth, maxHeight;
    DWORD expectedWidth, expectedHeight;
  };
  // Square-only devices get the longer side twice, so 64 x 128 becomes 128 x 128. With the
  // power-of-two flag sides go up to the next power, 3 to 4 and 5 to 8, while 1 stays 1. The width
  // 300 ends at the device's limit of 256, and 20 becomes 32. With no flags and within the limits,
  // 40 x 24 is kept.
  const Case cases[] = {
      {"tall.tga", 64, 128, D3DPTEXTURECAPS_SQUAREONLY, 1024, 1024, 128, 128},
      {"large.tga", 512, 512, 0, 0, 0, 256, 256},  // limits reported as 0 count as 256
      {"odd.tga", 3, 5, D3DPTEXTURECAPS_POW2, 1024, 1024, 4, 8},
      {"one.tga", 1, 1, D3DPTEXTURECAPS_POW2, 1024, 1024, 1, 1},
      {"wide.tga", 300, 20, D3DPTEXTURECAPS_POW2, 256, 1024, 256, 32},
      {"plain.tga", 40, 24, 0, 64, 64, 40, 24},
  };
  for (const Case& c : cases) {
    WriteFile(c.name, PlainTga(c.width, c.height));
    ASSERT_EQ(Register(c.name), S_OK) << c.name;
    // The capabilities must be in place before CreateTextureSurface, which chooses the size from
    // them.
    caps.dpcTriCaps.dwTextureCaps = c.textureCaps;
    caps.dwMaxTextureWidth = c.maxWidth;
    caps.dwMaxTextureHeight = c.maxHeight;
    ASSERT_EQ(CreateTextureSurface(c.name, target.device), S_OK) << c.name;
    const DDSURFACEDESC2 description = DescriptionOf(GetTextureSurface(c.name));
    EXPECT_EQ(description.dwWidth, c.expectedWidth) << c.name;
    EXPECT_EQ(description.dwHeight, c.expectedHeight) << c.name;
    EXPECT_TRUE(description.ddsCaps.dwCaps & DDSCAPS_TEXTURE);
    EXPECT_TRUE(description.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
  }
  // Lets go of the surfaces while the target still exists, since its destructor expects no
  // references to be left.
  ReleaseTextureSurfaces();
}

TEST_F(TextureRegistryTest, TwentyFourBitImagesBecomeTheFirstSixteenBitFormatWithoutAlpha) {
  SoftwareTarget target(16, 16);
  ASSERT_EQ(Register("Devil.bmp"), S_OK);
  ASSERT_EQ(CreateTextureSurface("Devil.bmp", target.device), S_OK);
  IDirectDrawSurface7* texture = GetTextureSurface("devil.bmp");
  ASSERT_NE(texture, nullptr);
  DDSURFACEDESC2 locked{};
  locked.dwSize = sizeof locked;
  ASSERT_EQ(texture->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), S_OK);
  EXPECT_EQ(locked.ddpfPixelFormat.dwRGBBitCount, 16u);
  EXPECT_EQ(locked.ddpfPixelFormat.dwGBitMask, 0x07E0u);  // 565, no alpha
  EXPECT_EQ(locked.ddpfPixelFormat.dwRGBAlphaBitMask, 0u);
  // Only the top row is read, so the pitch is not needed. In 565 red has the top five bits
  // (0xF800), green the middle six (0x07E0) and blue the low five (0x001F).
  const auto* top = static_cast<const std::uint16_t*>(locked.lpSurface);
  EXPECT_EQ(top[0], 0xF800);  // red, green, blue across the top row
  EXPECT_EQ(top[1], 0x07E0);
  EXPECT_EQ(top[2], 0x001F);
  texture->Unlock(nullptr);
  ReleaseTextureSurfaces();
}

TEST_F(TextureRegistryTest, SurfacesAreMadeAgainAndLetGoWithoutTheImages) {
  SoftwareTarget target(16, 16);
  WriteFile("second.tga", PlainTga(8, 8));
  ASSERT_EQ(Register("Devil.bmp"), S_OK);
  ASSERT_EQ(Register("second.tga"), S_OK);
  // An unknown name and a missing device give different errors, so callers can tell them apart.
  EXPECT_EQ(CreateTextureSurface("unknown.bmp", target.device), DDERR_NOTFOUND);
  EXPECT_EQ(CreateTextureSurface("second.tga", nullptr), E_INVALIDARG);

  // Each surface holds the display object; count its references to see them go.
  const ULONG alone = (target.directDraw->AddRef(), target.directDraw->Release());
  EXPECT_EQ(CreateTextureSurfaces(target.device), S_OK);
  IDirectDrawSurface7* first = GetTextureSurface("Devil.bmp");
  EXPECT_NE(first, nullptr);
  EXPECT_NE(GetTextureSurface("second.tga"), nullptr);
  // AddRef followed by Release returns the current count and leaves it unchanged. Two images are
  // registered, so two surfaces add two references.
  EXPECT_EQ((target.directDraw->AddRef(), target.directDraw->Release()), alone + 2);

  EXPECT_EQ(CreateTextureSurfaces(target.device), S_OK);  // made anew, the old ones released
  // Still two: had the old surfaces been kept, the count would stand at alone + 4.
  EXPECT_EQ((target.directDraw->AddRef(), target.directDraw->Release()), alone + 2);

  EXPECT_EQ(ReleaseTextureSurfaces(), S_OK);
  EXPECT_EQ(GetTextureSurface("Devil.bmp"), nullptr);
  EXPECT_EQ(GetTextureSurface("second.tga"), nullptr);
  EXPECT_NE(FindTexture("second.tga")->pixels, nullptr);  // the image stays
  EXPECT_EQ((target.directDraw->AddRef(), target.directDraw->Release()), alone);

  ASSERT_EQ(CreateTextureSurface("second.tga", target.device), S_OK);
  // Removing an entry must release its surface as well, which brings the count back to where it
  // began.
  EXPECT_EQ(RemoveTexture("second.tga"), S_OK);
  EXPECT_EQ((target.directDraw->AddRef(), target.directDraw->Release()), alone);
}

}  // namespace
