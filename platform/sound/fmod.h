#pragma once
// The module-music library the program plays its music with: sound output, driver, mixer and
// master volume settings, initialisation, and loading and playing a tracker module.
//
// Output types and mixers keep the values the program chooses them by. Every output type that
// makes sound plays through the host's audio output (see audio_output.h); without one the
// program runs silent. Setters answer FALSE for values they do not know and leave the setting
// as it was; output, driver and buffer size can change only before FSOUND_Init.

#include "platform/win32/win32_types.h"

constexpr int FSOUND_OUTPUT_NOSOUND = 0;
constexpr int FSOUND_OUTPUT_WINMM = 1;
constexpr int FSOUND_OUTPUT_DSOUND = 2;
constexpr int FSOUND_OUTPUT_A3D = 3;

constexpr int FSOUND_MIXER_AUTODETECT = 0;
constexpr int FSOUND_MIXER_BLENDMODE = 1;
constexpr int FSOUND_MIXER_MMXP5 = 2;
constexpr int FSOUND_MIXER_MMXP6 = 3;
constexpr int FSOUND_MIXER_QUALITY_AUTODETECT = 4;
constexpr int FSOUND_MIXER_QUALITY_FPU = 5;
constexpr int FSOUND_MIXER_QUALITY_MMXP5 = 6;
constexpr int FSOUND_MIXER_QUALITY_MMXP6 = 7;
constexpr int FSOUND_MIXER_QUALITY_FPU_VOLUMERAMP = 8;

struct FMUSIC_MODULE;
struct FSOUND_DSPUNIT;

BOOL FSOUND_SetOutput(int outputType);
int FSOUND_GetOutput();

// The drivers of the current output type: the host's audio devices, none for NOSOUND.
int FSOUND_GetNumDrivers();
// An empty text (never null) for a driver that does not exist.
const char* FSOUND_GetDriverName(int driver);
BOOL FSOUND_SetDriver(int driver);
int FSOUND_GetDriver();

BOOL FSOUND_SetMixer(int mixer);
int FSOUND_GetMixer();

// 0 is silence, 255 full level.
BOOL FSOUND_SetSFXMasterVolume(int volume);
int FSOUND_GetSFXMasterVolume();

// How much sound the host's output should hold ahead, in milliseconds.
BOOL FSOUND_SetBufferSize(int milliseconds);

// Mixing channels available: 0 when there is no device to play on.
int FSOUND_GetMaxChannels();

// Opens the chosen driver of the host's audio output at mixRate (8000..192000 Hz). With the
// output type NOSOUND it succeeds and everything stays silent. FALSE when there is no device
// to open or when already initialised.
BOOL FSOUND_Init(int mixRate, int maxSoftwareChannels, unsigned int flags);
void FSOUND_Close();

// The unit that mixes music into the output; it exists between FSOUND_Init and FSOUND_Close
// (null otherwise) and starts active at each FSOUND_Init.
FSOUND_DSPUNIT* FSOUND_DSP_GetMusicUnit();
BOOL FSOUND_DSP_SetActive(FSOUND_DSPUNIT* unit, BOOL active);
BOOL FSOUND_DSP_GetActive(FSOUND_DSPUNIT* unit);

// Reads a module file (XM, IT, S3M, MOD ...); null when it is missing or cannot be read as one.
FMUSIC_MODULE* FMUSIC_LoadSong(const char* name);
// Plays from the start, looping for ever, in place of any song playing before. Needs
// FSOUND_Init; FALSE for a null or unknown song.
BOOL FMUSIC_PlaySong(FMUSIC_MODULE* song);
BOOL FMUSIC_StopSong(FMUSIC_MODULE* song);
BOOL FMUSIC_IsPlaying(FMUSIC_MODULE* song);
BOOL FMUSIC_FreeSong(FMUSIC_MODULE* song);
