#pragma once
// What the sound library remembers between calls. The program's thread changes it; the host's
// audio thread reads it while rendering, so everything the render reads is guarded by
// renderLock, and nothing slow (file input, the host's output calls) happens under it.

#include <mutex>
#include <thread>
#include <vector>

#include "platform/sound/audio_output.h"
#include "platform/sound/fmod.h"

struct FSOUND_DSPUNIT {
  bool active;
};

struct SoundState {
  AudioOutput* output = nullptr;
  int outputType = FSOUND_OUTPUT_DSOUND;
  int driver = 0;
  int bufferMilliseconds = 200;
  int maxChannels = 0;  // given to FSOUND_Init
  bool deviceOpen = false;
  std::vector<FMUSIC_MODULE*> songs;  // every song loaded and not yet freed

  std::mutex renderLock;
  bool initialised = false;
  int rate = 0;
  int mixer = FSOUND_MIXER_AUTODETECT;
  int masterVolume = 255;
  FSOUND_DSPUNIT musicUnit{true};
  FMUSIC_MODULE* playing = nullptr;
  bool held = false;  // the playing song is silent and left alone until ReleaseMusic

  // Not read by the render.
  double windSeconds = 0;  // how far the next song played is wound on
  // Winds the held song on while the program computes the frames before its start; nothing
  // else touches the song until it has finished (FinishWinding).
  std::thread winding;
};

// Waits until the held song is wound on.
void FinishWinding(SoundState& sound);

// Lives as long as the process: the host's audio thread may still ask for samples while
// static objects are being destroyed.
SoundState& Sound();
