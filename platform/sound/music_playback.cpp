#include <algorithm>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/host/host.h"
#include "platform/sound/music_module.h"
#include "platform/sound/sound_state.h"

namespace {

bool IsLoaded(const SoundState& sound, FMUSIC_MODULE* song) {
  return song && std::find(sound.songs.begin(), sound.songs.end(), song) != sound.songs.end();
}

}  // namespace

FMUSIC_MODULE* FMUSIC_LoadSong(const char* name) {
  SoundState& sound = Sound();
  std::string problem;
  FMUSIC_MODULE* song = OpenModuleFile(name, &problem);
  if (!song) {
    // Silent, as the program goes on without its music, but not without saying why.
    if (name) std::fprintf(stderr, "velmora: no music: %s; the demo plays without it\n", problem.c_str());
    return nullptr;
  }
  try {
    sound.songs.push_back(song);
  } catch (...) {
    CloseModule(song);
    return nullptr;
  }
  return song;
}

BOOL FMUSIC_PlaySong(FMUSIC_MODULE* song) {
  CurrentHost().SongStarted();
  SoundState& sound = Sound();
  if (!IsLoaded(sound, song) || !sound.initialised) return FALSE;
  FinishWinding(sound);
  const double wind = std::exchange(sound.windSeconds, 0.0);
  {
    std::lock_guard lock(sound.renderLock);
    ApplyMixer(song, MixerSettingsFor(sound.mixer));
    RestartModule(song);
    sound.playing = song;
    sound.held = wind > 0;
  }
  // While held the host's audio thread leaves the song alone, so it is wound on without the
  // lock (an audio callback kept waiting that long would break up), and beside the program,
  // which meanwhile computes the frames before the start.
  if (wind > 0 && !WindingTakesLong()) {
    WindModule(song, sound.rate, wind);
  } else if (wind > 0) {
    const int rate = sound.rate;
    try {
      sound.winding = std::thread([song, rate, wind] { WindModule(song, rate, wind); });
    } catch (const std::system_error&) {
      WindModule(song, rate, wind);
    }
  }
  return TRUE;
}

BOOL FMUSIC_StopSong(FMUSIC_MODULE* song) {
  SoundState& sound = Sound();
  if (!IsLoaded(sound, song)) return FALSE;
  FinishWinding(sound);
  std::lock_guard lock(sound.renderLock);
  if (sound.playing == song) sound.playing = nullptr;
  return TRUE;
}

BOOL FMUSIC_IsPlaying(FMUSIC_MODULE* song) {
  SoundState& sound = Sound();
  if (!IsLoaded(sound, song)) return FALSE;
  std::lock_guard lock(sound.renderLock);
  return sound.playing == song ? TRUE : FALSE;
}

BOOL FMUSIC_FreeSong(FMUSIC_MODULE* song) {
  SoundState& sound = Sound();
  if (!FMUSIC_StopSong(song)) return FALSE;
  sound.songs.erase(std::find(sound.songs.begin(), sound.songs.end(), song));
  CloseModule(song);
  return TRUE;
}
