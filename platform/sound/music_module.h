#pragma once
// One tracker module as libopenmpt reads and renders it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sound/fmod.h"

struct openmpt_module;

struct FMUSIC_MODULE {
  openmpt_module* module;
};

// libopenmpt's render settings for a mixer choice.
struct MixerSettings {
  std::int32_t interpolationTaps;  // 1 none, 2 linear, 4 cubic, 8 windowed sinc
  std::int32_t volumeRamping;      // 0 off, -1 the library's usual ramping
};

MixerSettings MixerSettingsFor(int mixer);

// The whole file at path; false when it cannot be read, is empty, or is larger than any module.
bool ReadModuleBytes(const char* path, std::vector<unsigned char>* data);

// Where a module is looked for, in this order: a name with a folder only where it says; a bare
// name in the current folder (where the program asks for it), then in the program's own folder,
// in the generated files of the build folder the program was built in, and in share/velmora
// beside the program's folder, where an installed program keeps it.
std::vector<std::filesystem::path> ModulePlaces(const char* name, const std::filesystem::path& programFolder);

// The module of the first of its places that exists. Null when there is none, or when that file
// is too large or not a module libopenmpt can play; problem then says which, and where.
FMUSIC_MODULE* OpenModuleFile(const char* name, std::string* problem = nullptr);
void CloseModule(FMUSIC_MODULE* song);

void ApplyMixer(FMUSIC_MODULE* song, MixerSettings settings);
// Back to the first row, set to loop for ever.
void RestartModule(FMUSIC_MODULE* song);
// Whether WindModule takes long enough to be worth a thread of its own (it renders natively).
bool WindingTakesLong();
// Renders seconds of the song at rate and drops them: the song is then where it would be after
// playing that long, every voice included, which a jump to a position does not promise.
void WindModule(FMUSIC_MODULE* song, int rate, double seconds);
// Frames rendered, fewer than asked only if the module has nothing more to play.
std::size_t RenderModule(FMUSIC_MODULE* song, int rate, std::int16_t* interleavedStereo, std::size_t frames);
