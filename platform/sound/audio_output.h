#pragma once
// How a host lends the sound library its audio output.
//
// The host installs its output with SetAudioOutput before the program runs. FSOUND_Init opens
// the chosen device at the chosen rate; from then until FSOUND_Close the host pulls the mixed
// music with RenderMusicSamples: from its audio callback, or headless once per stretch of
// its own clock. The host closes the library with FSOUND_Close before it tears its output down.

#include <cstddef>
#include <cstdint>

constexpr int kMusicChannels = 2;

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;

  virtual int DeviceCount() const = 0;
  // Null for a device that does not exist; texts live as long as the output.
  virtual const char* DeviceName(int device) const = 0;

  // Starts sound on device. bufferFrames is how much the library would like buffered ahead;
  // the host may choose otherwise. After Open returns true the host may call
  // RenderMusicSamples at any time from one thread of its choosing.
  virtual bool Open(int device, int rate, int channels, int bufferFrames) = 0;
  // When Close returns, the host has stopped calling RenderMusicSamples.
  virtual void Close() = 0;
};

// Null: no audio output, the program runs silent. Closes the library first if it was open.
void SetAudioOutput(AudioOutput* output);

// For a run shown from a later moment: the next song the program plays is wound on by seconds
// (rendered and dropped, so that it sounds exactly as it does at that moment of a whole run)
// and stays silent until the host lets it in with ReleaseMusic.
void StartMusicLater(double seconds);
void ReleaseMusic();

// Fills frames stereo frames (left, right, ...) at the rate the output was opened with. Frames
// without music are silence. Returns how many frames came from a playing song. Never waits on
// file input, never allocates.
std::size_t RenderMusicSamples(std::int16_t* interleavedStereo, std::size_t frames);
