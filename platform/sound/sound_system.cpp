/*
 * Keeps the sound library's settings, opens and closes the host's output, and mixes the playing
 * song into the buffers the host asks for. Settings gathered in the one SoundState take effect in
 * FSOUND_Init, which opens the output and only then marks the library initialised. From there
 * RenderMusicSamples may run on the host's thread, sharing the state under renderLock. Output
 * calls stay outside that lock, since the host may be waiting for a render to return.
 */
#include <algorithm>

#include "platform/sound/music_module.h"
#include "platform/sound/sound_state.h"

namespace {

constexpr int kDefaultChannels = 32;
constexpr int kMostChannels = 1024;
constexpr int kLowestRate = 8000;
constexpr int kHighestRate = 192000;
constexpr int kShortestBuffer = 10;
constexpr int kLongestBuffer = 2000;

bool MakesSound(int outputType) { return outputType != FSOUND_OUTPUT_NOSOUND; }

}  // namespace

SoundState& Sound() {
  // Being left undeleted also spares a winding thread that is still running its destructor, which
  // would end the process.
  static SoundState& state = *new SoundState;
  return state;
}

void SetAudioOutput(AudioOutput* output) {
  // Must come before the exchange, so that the output that was opened is the one closed. The
  // driver number counted the old output's devices and starts again at 0.
  FSOUND_Close();
  Sound().output = output;
  Sound().driver = 0;
}

BOOL FSOUND_SetOutput(int outputType) {
  SoundState& sound = Sound();
  // Read without the lock because only the program's own thread writes it; the lock is for the
  // audio thread's sake.
  if (sound.initialised || outputType < FSOUND_OUTPUT_NOSOUND || outputType > FSOUND_OUTPUT_A3D) return FALSE;
  sound.outputType = outputType;
  return TRUE;
}

int FSOUND_GetOutput() { return Sound().outputType; }

int FSOUND_GetNumDrivers() {
  const SoundState& sound = Sound();
  if (!MakesSound(sound.outputType) || !sound.output) return 0;
  return std::max(sound.output->DeviceCount(), 0);
}

const char* FSOUND_GetDriverName(int driver) {
  // A valid index also proves that there is an output, as the count is 0 without one.
  if (driver < 0 || driver >= FSOUND_GetNumDrivers()) return "";
  const char* name = Sound().output->DeviceName(driver);
  return name ? name : "";
}

BOOL FSOUND_SetDriver(int driver) {
  SoundState& sound = Sound();
  if (sound.initialised || driver < 0 || driver >= FSOUND_GetNumDrivers()) return FALSE;
  sound.driver = driver;
  return TRUE;
}

int FSOUND_GetDriver() { return Sound().driver; }

BOOL FSOUND_SetMixer(int mixer) {
  if (mixer < FSOUND_MIXER_AUTODETECT || mixer > FSOUND_MIXER_QUALITY_FPU_VOLUMERAMP) return FALSE;
  SoundState& sound = Sound();
  std::lock_guard lock(sound.renderLock);
  sound.mixer = mixer;
  if (sound.playing) ApplyMixer(sound.playing, MixerSettingsFor(mixer));
  return TRUE;
}

int FSOUND_GetMixer() {
  SoundState& sound = Sound();
  std::lock_guard lock(sound.renderLock);
  return sound.mixer;
}

BOOL FSOUND_SetSFXMasterVolume(int volume) {
  if (volume < 0 || volume > 255) return FALSE;
  SoundState& sound = Sound();
  std::lock_guard lock(sound.renderLock);
  sound.masterVolume = volume;
  return TRUE;
}

int FSOUND_GetSFXMasterVolume() {
  SoundState& sound = Sound();
  std::lock_guard lock(sound.renderLock);
  return sound.masterVolume;
}

BOOL FSOUND_SetBufferSize(int milliseconds) {
  SoundState& sound = Sound();
  if (sound.initialised || milliseconds < kShortestBuffer || milliseconds > kLongestBuffer) return FALSE;
  sound.bufferMilliseconds = milliseconds;
  return TRUE;
}

int FSOUND_GetMaxChannels() {
  SoundState& sound = Sound();
  if (!MakesSound(sound.outputType) || FSOUND_GetNumDrivers() == 0) return 0;
  // Before FSOUND_Init no count has been chosen yet, so the default is reported.
  return sound.initialised ? sound.maxChannels : kDefaultChannels;
}

BOOL FSOUND_Init(int mixRate, int maxSoftwareChannels, unsigned int) {
  SoundState& sound = Sound();
  if (sound.initialised || mixRate < kLowestRate || mixRate > kHighestRate || maxSoftwareChannels < 1 ||
      maxSoftwareChannels > kMostChannels)
    return FALSE;
  if (MakesSound(sound.outputType)) {
    // Also refuses when no output is installed: the count is then 0 and driver is at least 0, so
    // the call to Open below has an output to go to.
    if (sound.driver >= FSOUND_GetNumDrivers()) return FALSE;
    // At 44100 Hz and the initial 200 ms this asks for 8820 frames.
    const int bufferFrames = static_cast<int>(static_cast<long long>(mixRate) * sound.bufferMilliseconds / 1000);
    // The host may start pulling inside Open; until initialised is set below it gets silence.
    if (!sound.output->Open(sound.driver, mixRate, kMusicChannels, bufferFrames)) return FALSE;
    sound.deviceOpen = true;
  }
  sound.maxChannels = maxSoftwareChannels;
  // Taken only after Open has returned. The three values change together, so a render sees either
  // the silent state or one with its rate set.
  std::lock_guard lock(sound.renderLock);
  sound.rate = mixRate;
  sound.musicUnit.active = true;
  sound.initialised = true;
  return TRUE;
}

void FSOUND_Close() {
  SoundState& sound = Sound();
  // The winding thread is using the song without the lock, so it has to end before the song is let
  // go.
  FinishWinding(sound);
  {
    std::lock_guard lock(sound.renderLock);
    sound.initialised = false;
    sound.playing = nullptr;
    sound.held = false;
  }
  // By now a render that still comes in gets silence, and the lock is free for it to finish while
  // Close waits. The flag makes a second FSOUND_Close harmless and skips the output for NOSOUND.
  // Loaded songs stay in the list.
  if (sound.deviceOpen) {
    sound.output->Close();
    sound.deviceOpen = false;
  }
}

FSOUND_DSPUNIT* FSOUND_DSP_GetMusicUnit() {
  SoundState& sound = Sound();
  return sound.initialised ? &sound.musicUnit : nullptr;
}

BOOL FSOUND_DSP_SetActive(FSOUND_DSPUNIT* unit, BOOL active) {
  SoundState& sound = Sound();
  // Before FSOUND_Init the music unit is null, so a pointer kept from an earlier run is refused as
  // well.
  if (!unit || unit != FSOUND_DSP_GetMusicUnit()) return FALSE;
  std::lock_guard lock(sound.renderLock);
  unit->active = active != FALSE;
  return TRUE;
}

BOOL FSOUND_DSP_GetActive(FSOUND_DSPUNIT* unit) {
  SoundState& sound = Sound();
  if (!unit || unit != FSOUND_DSP_GetMusicUnit()) return FALSE;
  std::lock_guard lock(sound.renderLock);
  return unit->active ? TRUE : FALSE;
}

std::size_t RenderMusicSamples(std::int16_t* interleavedStereo, std::size_t frames) {
  if (!interleavedStereo) return 0;
  SoundState& sound = Sound();
  std::size_t rendered = 0;
  {
    std::lock_guard lock(sound.renderLock);
    // While the unit is inactive or the song is held, the module is not rendered at all, so it
    // stands still and later goes on from the same place.
    if (sound.initialised && sound.playing && !sound.held && sound.musicUnit.active && MakesSound(sound.outputType)) {
      rendered = RenderModule(sound.playing, sound.rate, interleavedStereo, frames);
      if (sound.masterVolume < 255) {
        // Widened to int before multiplying; at volume 128 a sample of 10000 becomes 1280000 / 255
        // = 5019.
        const int volume = sound.masterVolume;
        for (std::size_t i = 0; i < rendered * kMusicChannels; ++i)
          interleavedStereo[i] = static_cast<std::int16_t>(interleavedStereo[i] * volume / 255);
      }
    }
  }
  // Covers whatever the song did not fill, the whole buffer when rendered is 0, so the host does
  // not play stale samples.
  std::fill(interleavedStereo + rendered * kMusicChannels, interleavedStereo + frames * kMusicChannels, std::int16_t{0});
  return rendered;
}

// FMUSIC_PlaySong takes this value and resets it to 0, so it applies to one start only; a negative
// time means no winding.
void StartMusicLater(double seconds) { Sound().windSeconds = std::max(seconds, 0.0); }

void FinishWinding(SoundState& sound) {
  // Does nothing when no winding was started or it was joined before. FMUSIC_PlaySong relies on
  // the join, as giving a new thread to a joinable one would end the process.
  if (sound.winding.joinable()) sound.winding.join();
}

void ReleaseMusic() {
  SoundState& sound = Sound();
  // Clearing held first would let the audio thread render the song while it is still being wound
  // on.
  FinishWinding(sound);
  std::lock_guard lock(sound.renderLock);
  sound.held = false;
}
