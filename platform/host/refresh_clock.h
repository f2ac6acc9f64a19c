#pragma once
// The clock a host shows the program where it knows when the display refreshes (an animation
// frame in a browser, the return of a present that waits for the refresh in a window).
//
// The program draws when its clock is past its last frame's time plus its frame interval. On the
// real clock a frame due at the next refresh is, with that refresh's jitter, past due there only
// about half the time, and otherwise waits a whole refresh more. So at each refresh the program
// sees, until the next, a time on a grid of frame times one step apart (just over its frame
// interval), anchored at a refresh:
// - on a display of about 60 Hz or slower, the grid time after the one shown last, so that every
//   refresh brings a new frame; when the display's rate and the grid's drift apart, a refresh
//   repeats a frame (the clock would be more than half a step ahead) or a grid time is left out
//   (it would be more than three quarters of a step behind), far enough apart that jitter cannot
//   swing it back and forth;
// - on a faster display, the latest grid time not after the refresh by more than half its refresh
//   interval: each grid time at the refresh nearest it, every second refresh at 120 Hz, 60 a
//   second at 144 Hz.
// The clock never goes back. While the host waits in real time (a sleep, a timer, a dialog) it
// follows real time, and the next refresh anchors the grid anew; between refreshes of a window
// whose loop polls, it moves from grid time to grid time with real time.

#include <array>
#include <cstddef>
#include <cstdint>

class RefreshClock {
 public:
  // Just over the program's frame interval (1/60 s counted in whole microseconds), so that each
  // grid time is past the frame before's time plus that interval.
  static constexpr std::uint64_t kStepMicroseconds = 16667;

  explicit RefreshClock(std::uint64_t stepMicroseconds = kStepMicroseconds) : step(stepMicroseconds) {}

  // A refresh at host time `refresh`: the program sees one grid time until the next call.
  void Refresh(std::uint64_t refresh);
  // The display's refresh interval where the host knows it (0: it does not), for a host that sees
  // only some of the refreshes; otherwise the intervals between refreshes tell.
  void SetDisplayInterval(std::uint64_t microseconds) { displayInterval = microseconds; }
  // Until the next refresh the program looks for its frame in real time: the clock moves on with
  // real time from grid time to grid time.
  void FollowGrid();
  // The host waits in real time: the clock follows real time, and the display may have changed
  // by the next refresh.
  void RealWait();

  // The time the program sees, real time being `real`.
  std::uint64_t Now(std::uint64_t real);

 private:
  enum class Mode { kRealTime, kHeld, kGrid };
  // Steps a held clock may fall behind real time before it moves on by itself.
  static constexpr std::uint64_t kLongestHold = 4;

  // The display's interval, or the shortest of the last few intervals between refreshes (a long
  // frame of the program's own stretches one); a step when none was seen.
  std::uint64_t RefreshInterval() const;
  std::uint64_t LatestGridTime(std::uint64_t time) const { return anchor + (time - anchor) / step * step; }

  std::uint64_t step;
  std::uint64_t shown = 0;
  Mode mode = Mode::kRealTime;
  bool anchored = false;
  std::uint64_t anchor = 0;
  std::uint64_t lastRefresh = 0;
  std::uint64_t displayInterval = 0;
  std::array<std::uint64_t, 4> intervals{};  // 0 where none was seen yet
  std::size_t nextInterval = 0;
};
