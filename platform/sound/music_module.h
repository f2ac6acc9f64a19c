#pragma once
// One tracker module as libopenmpt reads and renders it.

#include <cstddef>
#include <cstdint>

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

// Null when the file is missing, too large or not a module libopenmpt can play.
FMUSIC_MODULE* OpenModuleFile(const char* path);
void CloseModule(FMUSIC_MODULE* song);

void ApplyMixer(FMUSIC_MODULE* song, MixerSettings settings);
// Back to the first row, set to loop for ever.
void RestartModule(FMUSIC_MODULE* song);
// Renders seconds of the song at rate and drops them: the song is then where it would be after
// playing that long, every voice included, which a jump to a position does not promise.
void WindModule(FMUSIC_MODULE* song, int rate, double seconds);
// Frames rendered, fewer than asked only if the module has nothing more to play.
std::size_t RenderModule(FMUSIC_MODULE* song, int rate, std::int16_t* interleavedStereo, std::size_t frames);
