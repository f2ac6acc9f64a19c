// Reads arbitrary bytes as a TGA file.

#include <cstddef>
#include <cstdint>

#include "assets/texture_registry.h"
#include "fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TextureEntry entry;
  if (FAILED(ReadTgaFile(entry, WriteFuzzInput(data, size)))) return 0;
  // Touch the last pixel: the picture holds all it announces.
  if (entry.width && entry.height) {
    volatile std::uint32_t last = entry.pixels[static_cast<std::size_t>(entry.width) * entry.height - 1];
    (void)last;
  }
  return 0;
}
