#pragma once
// A run shown from a moment after the demo's beginning. The demo still runs from its beginning:
// the frames before the start are computed as on a fast machine (scene clocks step once per
// frame, some scenes build on the frame before), but nothing is shown or written, and their
// pixels are not drawn, so what is shown from the start on is what a whole run shows at that
// moment, without the wait for every frame before it. The music comes in at the start, from the
// same moment of the song.

#include <cmath>
#include <cstdint>

#include "platform/sound/audio_output.h"

class StartPoint {
 public:
  // The latest start taken. Every frame before a start is still computed, one by one: the
  // schedule ends at 190 s, but the last scene's clocks go on stepping once a frame. A web page
  // computes about 350 seconds of them a second (the native program four times as many), so this
  // start, ten minutes in, is reached within about two seconds.
  static constexpr double kLatestSeconds = 600;

  // seconds of demo time; 0 shows everything, the loading screen included.
  explicit StartPoint(double seconds) : offset(static_cast<std::uint64_t>(std::llround(seconds * 1e6))) {}

  bool Later() const { return offset > 0; }

  // The program started its music at host time now: demo time 0. The song it starts is wound
  // on to the start and held until then.
  void DemoBegan(std::uint64_t now) {
    if (began) return;
    began = true;
    moment = now + offset;
  }
  // Called before the program runs, once the host's audio output is in place.
  void Prepare() const { StartMusicLater(static_cast<double>(offset) / 1e6); }

  // Whether what the host has at time now is shown. The first time it is, the music comes in.
  bool Shown(std::uint64_t now) {
    if (reached) return true;
    if (!Later()) return reached = true;
    if (!began || now < moment) return false;
    ReleaseMusic();
    return reached = true;
  }

  // Whether frames drawn at host time now need their pixels: all but those of the demo long
  // before the start. The last frame presented before the start is what is shown at it, so the
  // frames of a short while before it are drawn in full.
  bool Drawn(std::uint64_t now) const { return !Later() || !began || now + kDrawnAhead >= moment; }

  // Host time of the start (0 when everything is shown); meaningful once shown.
  std::uint64_t Moment() const { return Later() ? moment : 0; }

 private:
  // Six frame intervals: frames are presented every sixtieth of a second.
  static constexpr std::uint64_t kDrawnAhead = 100000;

  std::uint64_t offset;
  bool began = false;
  bool reached = false;
  std::uint64_t moment = 0;
};
