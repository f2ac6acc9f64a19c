// What the native and the web module share: the mixer settings and reading the file.

#include "platform/sound/music_module.h"

#include <cstdio>

namespace {

// Far beyond any module; keeps a wrong name from reading a whole disk image into memory.
constexpr long kLargestModuleBytes = 64L << 20;

}  // namespace

bool ReadModuleBytes(const char* path, std::vector<unsigned char>* data) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  bool read = false;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    if (size > 0 && size <= kLargestModuleBytes && std::fseek(file, 0, SEEK_SET) == 0) {
      data->resize(static_cast<std::size_t>(size));
      read = std::fread(data->data(), 1, data->size(), file) == data->size();
    }
  }
  std::fclose(file);
  return read;
}

MixerSettings MixerSettingsFor(int mixer) {
  switch (mixer) {
    case FSOUND_MIXER_BLENDMODE:
    case FSOUND_MIXER_MMXP5:
    case FSOUND_MIXER_MMXP6: return {1, 0};
    case FSOUND_MIXER_QUALITY_FPU: return {2, 0};
    case FSOUND_MIXER_QUALITY_MMXP5:
    case FSOUND_MIXER_QUALITY_MMXP6: return {4, 0};
    case FSOUND_MIXER_QUALITY_FPU_VOLUMERAMP: return {2, -1};
    default: return {8, 0};
  }
}
