/*
 * Accepts one device and keeps the rate it was opened with, which doubles as the open flag;
 * FramesInInterval tells the puller how much to ask for.
 */
#include "platform/sound/pulled_audio_output.h"

#include <utility>

PulledAudioOutput::PulledAudioOutput(std::string deviceName) : deviceName(std::move(deviceName)) {}

const char* PulledAudioOutput::DeviceName(int device) const { return device == 0 ? deviceName.c_str() : nullptr; }

bool PulledAudioOutput::Open(int device, int rate, int channels, int) {
  if (device != 0 || rate <= 0 || channels != kMusicChannels) return false;
  this->rate = rate;
  return true;
}

void PulledAudioOutput::Close() { rate = 0; }

std::size_t FramesInInterval(int rate, std::uint64_t index, int intervalsPerSecond) {
  if (rate <= 0 || intervalsPerSecond <= 0) return 0;
  // Differences of rounded-down totals do not drift: 44100 Hz at 24 intervals gives 1837, then
  // 1838 frames.
  const auto framesBefore = [&](std::uint64_t interval) {
    return interval * static_cast<std::uint64_t>(rate) / static_cast<std::uint64_t>(intervalsPerSecond);
  };
  return static_cast<std::size_t>(framesBefore(index + 1) - framesBefore(index));
}
