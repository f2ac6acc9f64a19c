#pragma once
// An audio output with no device behind it: whoever holds it pulls the music at its own pace,
// as a host without sound hardware does to write the music to a file.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sound/audio_output.h"

class PulledAudioOutput final : public AudioOutput {
 public:
  explicit PulledAudioOutput(std::string deviceName);

  int DeviceCount() const override { return 1; }
  const char* DeviceName(int device) const override;
  bool Open(int device, int rate, int channels, int bufferFrames) override;
  void Close() override;

  bool IsOpen() const { return rate != 0; }
  int Rate() const { return rate; }  // 0 while closed

 private:
  std::string deviceName;
  int rate = 0;
};

// Frames of interval number index (0, 1, ...) when a second is cut into intervalsPerSecond
// equal intervals, so that a rate that does not divide evenly still adds up to rate per second.
std::size_t FramesInInterval(int rate, std::uint64_t index, int intervalsPerSecond);
