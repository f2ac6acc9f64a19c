/*
 * Opens one SDL playback device at a time and feeds it music from a callback. The constructor
 * lists the device names, and positions in that list are the device numbers that Open and
 * DeviceName accept.
 */
#include "platform/host/sdl_audio_output.h"

#include <SDL.h>

#include <algorithm>

namespace {

// SDL counts bytes, the renderer counts frames: with two channels, 4096 bytes are 1024 frames.
void PullMusic(void*, Uint8* stream, int bytes) {
  RenderMusicSamples(reinterpret_cast<std::int16_t*>(stream),
                     static_cast<std::size_t>(bytes) / (sizeof(std::int16_t) * kMusicChannels));
}

}  // namespace

SdlAudioOutput::SdlAudioOutput() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    names.push_back(name ? name : "Audio device");
  }
}

SdlAudioOutput::~SdlAudioOutput() {
  Close();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const char* SdlAudioOutput::DeviceName(int device) const {
  return device >= 0 && device < DeviceCount() ? names[static_cast<size_t>(device)].c_str() : nullptr;
}

bool SdlAudioOutput::Open(int device, int rate, int channels, int bufferFrames) {
  Close();
  if (device < 0 || device >= DeviceCount() || channels != kMusicChannels) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = static_cast<Uint8>(channels);
  // A power of two near what the library asks for; SDL converts the odd rates it may be given.
  Uint16 samples = 512;
  while (samples < 8192 && samples * 2 <= bufferFrames) samples = static_cast<Uint16>(samples * 2);
  // A request for 3000 frames gives 2048, since 4096 would exceed it; the result stays between 512
  // and 8192.
  wanted.samples = samples;
  wanted.callback = PullMusic;
  openDevice = SDL_OpenAudioDevice(names[static_cast<size_t>(device)].c_str(), 0, &wanted, nullptr, 0);
  if (openDevice == 0) return false;
  // SDL opens devices paused, so no music is pulled until this call.
  SDL_PauseAudioDevice(openDevice, 0);
  return true;
}

void SdlAudioOutput::Close() {
  if (openDevice == 0) return;
  SDL_CloseAudioDevice(openDevice);  // waits for the callback to finish
  openDevice = 0;
}
