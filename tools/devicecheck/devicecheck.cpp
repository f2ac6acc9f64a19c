// Draws the reference frame once through the software device and writes it as PNG.

#include <cstdio>

#include "platform/host/png_file.h"
#include "reference_frame.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
    return 2;
  }
  ReferenceFrame frame;
  HRESULT status = frame.Create();
  if (SUCCEEDED(status)) status = frame.Draw();
  if (SUCCEEDED(status)) status = WriteSurfacePng(argv[1], frame.Target());
  if (FAILED(status)) {
    std::fprintf(stderr, "velmora-devicecheck: failed with status 0x%08X\n", static_cast<unsigned>(status));
    return 1;
  }
  return 0;
}
