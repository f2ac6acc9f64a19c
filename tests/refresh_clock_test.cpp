// The clock shown to the program at each display refresh, driven by simulated refreshes with
// jitter and by a model of the program's own loop (a frame when its clock is past the last frame's
// time plus 16666 µs; then the frame takes a few milliseconds to draw). In the page the program
// wakes at each animation frame; in the window it wakes when a present that waits for the refresh
// returns, and polls with a short pause in between. A display of 60 Hz or slower should show a new
// frame at every refresh, a faster one 60 a second, each at the refresh nearest its time.

#include "platform/host/refresh_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

constexpr std::int64_t kFrameInterval = 1000000 / 60;  // the program's, on its microsecond counter
constexpr std::uint64_t kHalfStep = RefreshClock::kStepMicroseconds / 2;
constexpr double kJitter = 500;
constexpr int kSettlingRefreshes = 10;

// The program's pacing rule, as its frame loop has it.
struct ProgramPacing {
  std::int64_t next = 0;
  bool Due(std::uint64_t now) {
    if (static_cast<std::int64_t>(now) <= next) return false;
    next = static_cast<std::int64_t>(now) + kFrameInterval;
    return true;
  }
};

// A display's refresh instants over some seconds: evenly spaced at its rate, each early or late by
// up to the jitter.
std::vector<std::uint64_t> Refreshes(double hz, double seconds, std::uint64_t first, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> jitter(-kJitter, kJitter);
  std::vector<std::uint64_t> instants;
  const double period = 1e6 / hz;
  for (int i = 0; i < static_cast<int>(seconds * hz); ++i)
    instants.push_back(first + static_cast<std::uint64_t>(i * period + kJitter + jitter(random)));
  return instants;
}

// What the viewer got over a run: how many refreshes apart new frames came, how far each drawn
// frame's time was from the refresh it was drawn at, and whether the clock kept its bounds.
struct Seen {
  int frames = 0;
  std::map<int, int> gaps;  // refreshes between new frames -> how often
  std::uint64_t worstFrameOffset = 0;
  std::int64_t mostAhead = 0, mostBehind = 0;  // clock against real time at each refresh
  bool monotonic = true;

  int GapsOtherThan(std::vector<int> allowed) const {
    int count = 0;
    for (const auto& [gap, times] : gaps)
      if (std::find(allowed.begin(), allowed.end(), gap) == allowed.end()) count += times;
    return count;
  }
};

// The program in the page: woken at each animation frame, it reads the clock, draws if a frame is
// due, looks once more and waits for the next animation frame (one the drawing outlasted is gone).
class PageRun {
 public:
  RefreshClock clock;
  ProgramPacing program;
  std::uint64_t real = 0;
  std::uint64_t lastShown = 0;
  Seen seen;

  void Run(const std::vector<std::uint64_t>& refreshes, std::uint64_t drawMicroseconds, int settling = kSettlingRefreshes) {
    int lastFrame = -1;
    for (int i = 0; i < static_cast<int>(refreshes.size()); ++i) {
      const std::uint64_t refresh = refreshes[i];
      if (refresh <= real) continue;
      real = refresh + 200;  // the callback runs a moment after the refresh began
      clock.Refresh(refresh);
      const std::uint64_t now = Read();
      Bound(now, refresh, i >= settling);
      if (!program.Due(now)) continue;
      real += drawMicroseconds;
      EXPECT_FALSE(program.Due(Read())) << "two frames at one refresh";
      if (i < settling) continue;
      ++seen.frames;
      if (lastFrame >= 0) ++seen.gaps[i - lastFrame];
      lastFrame = i;
      const std::uint64_t offset = now > refresh ? now - refresh : refresh - now;
      seen.worstFrameOffset = std::max(seen.worstFrameOffset, offset);
    }
  }

  // A sleep, a timer or a dialog: real time goes on in steps with the program looking at the clock.
  void RealWait(std::uint64_t microseconds) {
    clock.RealWait();
    for (const std::uint64_t end = real + microseconds; real < end; real += std::min<std::uint64_t>(1000, end - real)) {
      const std::uint64_t now = Read();
      EXPECT_LE(now > real ? now - real : real - now, kHalfStep) << "at " << real << " µs of real time";
    }
  }

  std::uint64_t Read() {
    const std::uint64_t now = clock.Now(real);
    if (now < lastShown) seen.monotonic = false;
    lastShown = now;
    return now;
  }

 private:
  void Bound(std::uint64_t now, std::uint64_t refresh, bool counted) {
    if (!counted) return;
    const std::int64_t difference = static_cast<std::int64_t>(now) - static_cast<std::int64_t>(refresh);
    seen.mostAhead = std::max(seen.mostAhead, difference);
    seen.mostBehind = std::max(seen.mostBehind, -difference);
  }
};

struct DisplayCase {
  const char* what;
  double hz;
  std::uint64_t drawMicroseconds;
  std::vector<int> gaps;  // refreshes between new frames a viewer should see
  double framesPerSecond;
  // How far a drawn frame's time may be from the refresh it is drawn at: the jitter on a 60 Hz
  // display; on one slower than the grid up to three quarters of a step behind, a frame left out
  // at times; on a faster one half its refresh interval.
  double frameOffset;
};

const DisplayCase kDisplays[] = {
    {"60 Hz", 60, 3000, {1}, 60, 2 * kJitter},
    {"60 Hz, frames taking 14 ms", 60, 14000, {1}, 60, 2 * kJitter},
    {"59.94 Hz", 59.94, 5000, {1}, 59.94, 12500 + kJitter},
    {"60.05 Hz", 60.05, 5000, {1}, 60, 8334 + 2 * kJitter},
    {"120 Hz", 120, 4000, {2}, 60, 4167 + 2 * kJitter},
    {"144 Hz", 144, 6000, {2, 3}, 60, 3472 + 2 * kJitter},
    {"240 Hz", 240, 3000, {4}, 60, 2083 + 2 * kJitter},
    {"50 Hz", 50, 4000, {1}, 50, 12500 + kJitter},
};

TEST(RefreshClock, ThePageShowsSixtyFramesASecondEachAtTheRefreshNearestItsTime) {
  constexpr double kSeconds = 10;
  for (const DisplayCase& display : kDisplays) {
    SCOPED_TRACE(display.what);
    PageRun run;
    run.real = 123456;
    run.RealWait(250000);  // the loading screen
    const std::vector<std::uint64_t> refreshes = Refreshes(display.hz, kSeconds, run.real + 3000, 7);
    run.Run(refreshes, display.drawMicroseconds);
    const Seen& seen = run.seen;
    const double seconds = (refreshes.size() - kSettlingRefreshes) / display.hz;
    EXPECT_NEAR(seen.frames / seconds, display.framesPerSecond, 0.5);
    EXPECT_LE(seen.GapsOtherThan(display.gaps), 2) << "every " << seen.gaps.rbegin()->first << " refreshes";
    EXPECT_TRUE(seen.monotonic);
    EXPECT_LE(seen.mostAhead, static_cast<std::int64_t>(kHalfStep));
    // Between new frames on a fast display the clock stays with the frame shown, never a whole
    // frame behind.
    EXPECT_LT(seen.mostBehind, static_cast<std::int64_t>(RefreshClock::kStepMicroseconds));
    EXPECT_LE(seen.worstFrameOffset, display.frameOffset);
  }
}

// Without animation frames the clock is real time, from wherever it was and never back.
TEST(RefreshClock, RealWaitsRunOnRealTimeAndTheNextRefreshesPaceAgain) {
  struct Case {
    const char* what;
    std::uint64_t waitMicroseconds;
    std::uint64_t phaseShift;  // of the refreshes after the wait against those before
    double hzAfter;
    std::vector<int> gapsAfter;
  } cases[] = {
      {"a sleep of nothing", 0, 0, 60, {1}},
      {"a 100 ms timer wait", 100000, 0, 60, {1}},
      {"a dialog open for 3 s, the refreshes out of step after it", 3000000, 7000, 60, {1}},
      {"the window moved to a 144 Hz display", 1500, 2500, 144, {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageRun run;
    run.Run(Refreshes(60, 2, 1000, 1), 4000);
    run.RealWait(c.waitMicroseconds);
    const std::uint64_t resumed = run.real + c.phaseShift;
    run.seen = Seen{};
    run.Run(Refreshes(c.hzAfter, 5, resumed, 2), 4000, 0);
    // A refresh or two after the wait may come before the frame drawn in it is due.
    EXPECT_LE(run.seen.GapsOtherThan(c.gapsAfter), 3);
    EXPECT_NEAR(run.seen.frames / 5.0, 60, 1.5);
    EXPECT_TRUE(run.seen.monotonic);
  }
}

TEST(RefreshClock, NeverGoesBackWhenARefreshComesEarlierThanTheTimeShown) {
  RefreshClock clock;
  EXPECT_EQ(clock.Now(50000), 50000u);
  clock.Refresh(40000);
  EXPECT_EQ(clock.Now(40100), 50000u);
  clock.Refresh(56000);
  EXPECT_GE(clock.Now(56100), 50000u);
  clock.RealWait();
  EXPECT_GE(clock.Now(30000), 50000u);
}

// The program in a window whose present waits for the display's refresh: after a frame's present
// returns the loop polls (a pause of 300 µs and what the system adds) until the next frame is due.
// The host tells the clock the display's rate and each refresh a present returned at, and lets it
// follow the grid when the loop polls. Without a present that waits it keeps the real clock.
struct WindowRun {
  double hz;
  bool presentWaits;
  std::uint64_t drawMicroseconds;

  Seen Run(double seconds) const {
    RefreshClock clock;
    clock.SetDisplayInterval(static_cast<std::uint64_t>(1e6 / hz));
    ProgramPacing program;
    Seen seen;
    const double period = 1e6 / hz;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> pollOvershoot(20, 120);
    std::uint64_t real = 100000, lastShown = 0;
    long lastRefresh = -1;
    const std::uint64_t end = real + static_cast<std::uint64_t>(seconds * 1e6);
    while (real < end) {
      const std::uint64_t now = clock.Now(real);
      if (now < lastShown) seen.monotonic = false;
      lastShown = now;
      if (!program.Due(now)) {
        clock.FollowGrid();
        real += 300 + static_cast<std::uint64_t>(pollOvershoot(random));
        continue;
      }
      real += drawMicroseconds;
      if (!presentWaits) {
        ++seen.frames;
        continue;
      }
      // The present returns just after the first refresh once the frame is drawn.
      const long refresh = static_cast<long>(real / period) + 1;
      real = static_cast<std::uint64_t>(refresh * period) + 150;
      clock.Refresh(real);
      ++seen.frames;
      if (lastRefresh >= 0) ++seen.gaps[static_cast<int>(refresh - lastRefresh)];
      lastRefresh = refresh;
    }
    return seen;
  }
};

TEST(RefreshClock, AWindowPresentingAtTheRefreshShowsSixtyFramesASecond) {
  struct Case {
    const char* what;
    WindowRun run;
    std::vector<int> gaps;
    int allowedOtherGaps;
  } cases[] = {
      {"60 Hz, 3 ms frames", {60, true, 3000}, {1}, 1},
      {"60 Hz, 12 ms frames", {60, true, 12000}, {1}, 1},
      {"59.94 Hz, 5 ms frames", {59.94, true, 5000}, {1}, 1},
      {"144 Hz, 4 ms frames", {144, true, 4000}, {2, 3}, 1},
      {"144 Hz, 9 ms frames", {144, true, 9000}, {2, 3}, 1},
      // Real-time pacing, the program's own.
      {"a present that does not wait", {60, false, 3000}, {}, 0},
  };
  constexpr double kSeconds = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Seen seen = c.run.Run(kSeconds);
    EXPECT_NEAR(seen.frames / kSeconds, std::min(c.run.hz, 60.0), c.run.presentWaits ? 0.5 : 1.0);
    EXPECT_LE(seen.GapsOtherThan(c.gaps), c.allowedOtherGaps);
    EXPECT_TRUE(seen.monotonic);
  }
}

}  // namespace
