// Writes the demo's generated pictures or music into a folder:
//   velmora-make-media pictures DIR   DIR/bitmaps/<NAME>.BMP, DIR/bitmaps/144.bmp, DIR/icon/101.ico
//   velmora-make-media music DIR      DIR/Traumati.xm
//   velmora-make-media icons DIR      DIR/icons/<N>x<N>/apps/velmora.png, for the desktop's icon theme

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/media/bitmap_file.h"
#include "tools/media/textures.h"
#include "tools/media/song.h"

namespace {

// Creates missing parent folders and replaces an existing file. A failure reported by the stream
// is printed here, so callers need only pass on the result.
bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Closing before the test flushes buffered bytes, so a late write error is caught too. A failed
  // open also leaves the stream in a failed state.
  out.close();
  if (!out) {
    std::fprintf(stderr, "velmora-make-media: cannot write %s\n", path.string().c_str());
    return false;
  }
  return true;
}

bool WritePictures(const std::filesystem::path& dir) {
  // The &= operator doesn't short-circuit, so one failed write still lets the remaining files be
  // attempted and the result stays false.
  bool ok = true;
  for (const media::TextureRecipe& recipe : media::TextureCatalogue())
    ok &= WriteFile(dir / "bitmaps" / recipe.storedName, media::EncodeBmp24(recipe.make()));
  ok &= WriteFile(dir / "bitmaps" / "144.bmp", media::EncodeBmp24(media::MakeLogoPicture()));
  ok &= WriteFile(dir / "icon" / "101.ico", media::EncodeIco(media::MakeIconPictures()));
  return ok;
}

// The sizes icon themes look for first.
bool WriteIcons(const std::filesystem::path& dir) {
  bool ok = true;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    const std::vector<uint8_t> png = media::EncodePngRgba(media::MakeIconPicture(size));
    // Here && does short-circuit: an empty encoding counts as a failure and no empty file is
    // written.
    ok &= !png.empty() && WriteFile(dir / "icons" / folder / "apps" / "velmora.png", png);
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // With any argument count but two after the program name, no mode matches and the usage text is
  // printed before argv[2] is read.
  const std::string what = argc == 3 ? argv[1] : "";
  if (what != "pictures" && what != "music" && what != "icons") {
    std::fprintf(stderr, "usage: velmora-make-media pictures|music|icons DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[2];
  const bool ok = what == "pictures" ? WritePictures(dir)
                  : what == "icons"  ? WriteIcons(dir)
                                     : WriteFile(dir / "Traumati.xm", media::ComposeSong());
  // Exit status 1 means some output failed, while 2 above means wrong usage.
  return ok ? 0 : 1;
}
