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

// Without animation frames the clock is real time, from wherever it was and never back; a page
// the browser stopped refreshing (hidden) waits for its next animation frame without knowing.
TEST(RefreshClock, RealWaitsRunOnRealTimeAndTheNextRefreshesPaceAgain) {
  struct Case {
    const char* what;
    bool realWait;
    std::uint64_t waitMicroseconds;
    std::uint64_t phaseShift;  // of the refreshes after the wait against those before
    double hzAfter;
    std::vector<int> gapsAfter;
  } cases[] = {
      {"a sleep of nothing", true, 0, 0, 60, {1}},
      {"a 100 ms timer wait", true, 100000, 0, 60, {1}},
      {"a dialog open for 3 s, the refreshes out of step after it", true, 3000000, 7000, 60, {1}},
      {"the window moved to a 144 Hz display", true, 1500, 2500, 144, {2, 3}},
      {"the page hidden for a minute", false, 60000000, 5000, 60, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageRun run;
    run.Run(Refreshes(60, 2, 1000, 1), 4000);
    if (c.realWait)
      run.RealWait(c.waitMicroseconds);
    else
      run.real += c.waitMicroseconds;
    const std::uint64_t resumed = run.real + c.phaseShift;
    run.seen = Seen{};
    run.Run(Refreshes(c.hzAfter, 5, resumed, 2), 4000, 0);
    // A refresh or two after the wait may come before the frame drawn in it is due.
    EXPECT_LE(run.seen.GapsOtherThan(c.gapsAfter), 3);
    EXPECT_NEAR(run.seen.frames / 5.0, 60, 1.5);
    EXPECT_TRUE(run.seen.monotonic);
  }
}

// Single steps at the edges: a refresh earlier than the time shown, a poll for the next grid time,
// and refreshes that stop coming.
TEST(RefreshClock, NeverGoesBackAndNeverStopsForLong) {
  RefreshClock clock;
  EXPECT_EQ(clock.Now(50000), 50000u);
  clock.Refresh(40000);  // anchors the grid at the time shown: 50000, 66667, ...
  EXPECT_EQ(clock.Now(40100), 50000u);
  clock.Refresh(45000);
  EXPECT_EQ(clock.Now(45100), 50000u) << "a grid time more than half a step ahead";
  clock.FollowGrid();
  EXPECT_EQ(clock.Now(66666), 50000u);
  EXPECT_EQ(clock.Now(66667), 66667u);
  EXPECT_EQ(clock.Now(83000), 66667u);
  clock.Refresh(83000);
  EXPECT_EQ(clock.Now(83100), 83334u);
  // Held, the clock waits for the next refresh, but not for ever.
  EXPECT_EQ(clock.Now(140000), 83334u);
  EXPECT_EQ(clock.Now(160000), 133335u) << "a grid time a step behind real time";
  clock.RealWait();
  EXPECT_EQ(clock.Now(130000), 133335u);
  EXPECT_EQ(clock.Now(151000), 151000u);
}

// The program in a window: after a frame's present returns the loop polls (a pause of 300 µs and
// what the system adds) until the next frame is due. Where the renderer says its present waits for
// the refresh, the host tells the clock the display's rate (where it knows it) and each time a
// present returned, and lets the clock follow the grid while the loop polls; otherwise the program
// runs on the real clock.
enum class Present { kWaitsForTheRefresh, kSaysItWaitsButDoesNot, kDoesNotWait };

struct WindowRun {
  double hz;
  Present present;
  std::uint64_t drawMicroseconds;
  bool rateKnown = true;

  Seen Run(double seconds) const {
    RefreshClock clock;
    if (rateKnown) clock.SetDisplayInterval(static_cast<std::uint64_t>(1e6 / hz));
    const bool told = present != Present::kDoesNotWait;
    ProgramPacing program;
    Seen seen;
    const double period = 1e6 / hz;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> pollOvershoot(20, 120);
    std::uint64_t real = 100000, lastShown = 0;
    long lastRefresh = -1;
    const std::uint64_t end = real + static_cast<std::uint64_t>(seconds * 1e6);
    while (real < end) {
      const std::uint64_t now = told ? clock.Now(real) : real;
      if (now < lastShown) seen.monotonic = false;
      lastShown = now;
      if (!program.Due(now)) {
        clock.FollowGrid();
        real += 300 + static_cast<std::uint64_t>(pollOvershoot(random));
        continue;
      }
      real += drawMicroseconds;
      ++seen.frames;
      if (present == Present::kWaitsForTheRefresh) {
        // The present returns just after the first refresh once the frame is drawn.
        const long refresh = static_cast<long>(real / period) + 1;
        real = static_cast<std::uint64_t>(refresh * period) + 150;
        if (lastRefresh >= 0) ++seen.gaps[static_cast<int>(refresh - lastRefresh)];
        lastRefresh = refresh;
      } else {
        real += 1000;
      }
      if (told) clock.Refresh(real);
    }
    return seen;
  }
};

TEST(RefreshClock, AWindowPresentingAtTheRefreshShowsSixtyFramesASecond) {
  constexpr Present kWaits = Present::kWaitsForTheRefresh;
  struct Case {
    const char* what;
    WindowRun run;
    std::vector<int> gaps;
    double framesPerSecond, within;
  } cases[] = {
      {"60 Hz, 3 ms frames", {60, kWaits, 3000}, {1}, 60, 0.5},
      {"60 Hz, 12 ms frames", {60, kWaits, 12000}, {1}, 60, 0.5},
      {"60 Hz, its rate unknown", {60, kWaits, 5000, false}, {1}, 60, 0.5},
      {"59.94 Hz, 5 ms frames", {59.94, kWaits, 5000}, {1}, 59.94, 0.5},
      {"144 Hz, 4 ms frames", {144, kWaits, 4000}, {2, 3}, 60, 0.5},
      {"144 Hz, 9 ms frames", {144, kWaits, 9000}, {2, 3}, 60, 0.5},
      // A virtual screen's renderer: the grid alone paces the frames.
      {"a present that says it waits and does not", {60, Present::kSaysItWaitsButDoesNot, 3000}, {}, 60, 0.5},
      // The program's own real-time pacing, a poll late each frame.
      {"a present that does not wait", {60, Present::kDoesNotWait, 3000}, {}, 60, 1.0},
  };
  constexpr double kSeconds = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Seen seen = c.run.Run(kSeconds);
    EXPECT_NEAR(seen.frames / kSeconds, c.framesPerSecond, c.within);
    EXPECT_LE(seen.GapsOtherThan(c.gaps), 1);
    EXPECT_TRUE(seen.monotonic);
  }
}

}  // namespace
