/*
 * Turns a folder's .bmp files into pixel canvases and arranges them on one captioned sheet.
 * ReadPictures gathers and sorts the paths, then passes each to ReadPicture, whose result decides
 * between the returned list and the refused names. PictureSheet works in two passes, since the
 * canvas size is known only once the last picture has its place.
 */
#include "tools/assets_sheet/picture_set.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>

#include "platform/win32/gdi.h"

namespace sheet {

namespace {

constexpr std::uint32_t kBackground = Colour(34, 36, 42);
constexpr std::uint32_t kInk = Colour(225, 228, 235);
constexpr int kMargin = 16, kCaption = 40, kSheetWidth = 1400;

bool HasBmpExtension(const std::filesystem::path& path) {
  return strcasecmp(path.extension().string().c_str(), ".bmp") == 0;
}

// A 24-bit (or other) DIB section as XRGB pixels; the bitmap's rows are stored top row first.
bool ReadPicture(const std::filesystem::path& path, Picture& picture) {
  // LR_CREATEDIBSECTION is what makes GetObjectA report a pixel address in bmBits; an ordinary
  // bitmap would leave it null.
  const HBITMAP bitmap = LoadImageA(nullptr, path.string().c_str(), IMAGE_BITMAP, 0, 0,
                                    LR_LOADFROMFILE | LR_CREATEDIBSECTION);
  if (!bitmap) return false;
  BITMAP description{};
  GetObjectA(bitmap, sizeof description, &description);
  picture.name = path.filename().string();
  picture.bitsPerPixel = description.bmBitsPixel;
  picture.pixels = Canvas(description.bmWidth, description.bmHeight);
  // Reading back through a context converts whatever depth the file had.
  PixelTarget target;
  target.bits = static_cast<std::uint8_t*>(description.bmBits);
  target.width = description.bmWidth;
  target.height = description.bmHeight;
  target.pitch = description.bmWidthBytes;
  target.bitsPerPixel = description.bmBitsPixel;
  // At any depth but 24 the copy loop is skipped and false is returned, so the file ends up among
  // the refused.
  const bool readable = target.bitsPerPixel == 24;
  for (int y = 0; readable && y < target.height; ++y)
    for (int x = 0; x < target.width; ++x) {
      const Rgb rgb = ReadPixel(target, x, y);
      picture.pixels.Row(y)[x] = Colour(rgb.red, rgb.green, rgb.blue);
    }
  // bmBits belongs to the bitmap, so the handle may go only after the last pixel is read; both
  // outcomes pass through here.
  DeleteObject(bitmap);
  return readable;
}

}  // namespace

std::vector<Picture> ReadPictures(const std::string& folder, std::vector<std::string>& refused) {
  std::vector<std::filesystem::path> paths;
  std::error_code error;
  // With the error_code form, a folder that cannot be opened gives an empty range instead of an
  // exception, and so no pictures.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.is_regular_file() && HasBmpExtension(entry.path())) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  std::vector<Picture> pictures;
  for (const auto& path : paths) {
    Picture picture;
    if (ReadPicture(path, picture)) pictures.push_back(std::move(picture));
    else refused.push_back(path.filename().string());
  }
  return pictures;
}

// The pointer leads into the caller's vector and lasts only while that vector is neither changed
// nor destroyed. The first match wins.
const Picture* FindPicture(const std::vector<Picture>& pictures, const std::string& name) {
  for (const Picture& picture : pictures)
    if (strcasecmp(picture.name.c_str(), name.c_str()) == 0) return &picture;
  return nullptr;
}

Canvas PictureSheet(const std::vector<Picture>& pictures) {
  // Shelf packing in the given order: a row ends when the next picture would not fit.
  struct Place {
    int x, y;
  };
  std::vector<Place> places;
  int x = kMargin, y = kMargin + 30, shelf = 0, width = 0;
  for (const Picture& picture : pictures) {
    // Narrow pictures still take 110 pixels of width to leave room for the caption: a 64 x 64 one
    // occupies 110 x 104.
    const int w = std::max(picture.pixels.Width(), 110), h = picture.pixels.Height() + kCaption;
    // Pictures 256 wide start at x = 16, 288, 560, 832 and 1104; a sixth at 1376 would pass 1400
    // and wraps. The x > kMargin test stops an overwide picture from leaving an empty row before
    // it.
    if (x + w + kMargin > kSheetWidth && x > kMargin) x = kMargin, y += shelf + kMargin, shelf = 0;
    places.push_back({x, y});
    x += w + kMargin;
    width = std::max(width, x);
    shelf = std::max(shelf, h);
  }
  // x already includes the gap after each picture, so width needs no further margin. An empty list
  // gives a 400 x 62 sheet with the heading alone.
  Canvas sheet(std::max(width, 400), y + shelf + kMargin, kBackground);
  sheet.Text(kMargin, 10, "Velmora pictures (generated bitmaps at their own size)", kInk, 16, true);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const Picture& picture = pictures[i];
    sheet.Paste(picture.pixels, places[i].x, places[i].y);
    const int captionY = places[i].y + picture.pixels.Height() + 4;
    sheet.Text(places[i].x, captionY, picture.name, kInk, 13, true);
    sheet.Text(places[i].x, captionY + 17,
               std::to_string(picture.pixels.Width()) + " x " + std::to_string(picture.pixels.Height()) + ", " +
                   std::to_string(picture.bitsPerPixel) + " bit",
               Colour(160, 165, 175), 12);
  }
  return sheet;
}

}  // namespace sheet
