// Draws the reference frame once through the software device and writes it as PNG; or lists the
// span kernel families the processor runs, which VELMORA_KERNELS may name.

#include <cstdio>
#include <cstring>

#include "platform/d3d/kernel_family.h"
#include "platform/host/png_file.h"
#include "reference_frame.h"

int main(int argc, char** argv) {
  const bool help = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
  if (argc == 2 && std::strcmp(argv[1], "--kernels") == 0) {
    for (KernelFamily family : {KernelFamily::Portable, KernelFamily::Avx2, KernelFamily::Avx512})
      if (family <= WidestKernelFamily()) std::printf("%s\n", KernelFamilyName(family));
    return 0;
  }
  // An option is never taken for the picture's name (write ./-x to name a file so).
  if (help || argc != 2 || argv[1][0] == '-') {
    std::fprintf(help ? stdout : stderr, "usage: %s OUT.png | --kernels\n", argv[0]);
    return help ? 0 : 2;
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
