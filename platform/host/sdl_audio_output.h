#pragma once
// The machine's audio devices, through SDL2; the music is pulled from SDL's audio thread.

#include <string>
#include <vector>

#include "platform/sound/audio_output.h"

class SdlAudioOutput final : public AudioOutput {
 public:
  // Finds the playback devices; none when the machine has no sound.
  SdlAudioOutput();
  ~SdlAudioOutput() override;

  int DeviceCount() const override { return static_cast<int>(names.size()); }
  const char* DeviceName(int device) const override;
  bool Open(int device, int rate, int channels, int bufferFrames) override;
  void Close() override;

 private:
  std::vector<std::string> names;
  unsigned int openDevice = 0;  // SDL's device id, 0 when closed
};
