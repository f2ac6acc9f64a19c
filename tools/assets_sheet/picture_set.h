#pragma once
// The generated pictures (textures and the About-box logo), read through the platform's bitmap
// loader, and their sheet.

#include <string>
#include <vector>

#include "tools/assets_sheet/canvas.h"

namespace sheet {

struct Picture {
  std::string name;  // file name as generated, e.g. "DEVIL.BMP", "144.bmp"
  int bitsPerPixel = 0;
  Canvas pixels{0, 0};
};

// Every .bmp file of the folder (any case), sorted by name. Files the loader refuses are left out
// and named in `refused`.
std::vector<Picture> ReadPictures(const std::string& folder, std::vector<std::string>& refused);

// The picture whose name matches without regard to case, or null.
const Picture* FindPicture(const std::vector<Picture>& pictures, const std::string& name);

// All pictures at their own size on one sheet, each with its name, size and depth beneath.
Canvas PictureSheet(const std::vector<Picture>& pictures);

}  // namespace sheet
