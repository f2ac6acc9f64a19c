/*
 * Turns refresh times and real time into the time the program sees, held in shown, which never
 * decreases. Refresh picks a grid time and holds it; Now returns it, first moving it on with real
 * time where the mode allows. RealWait drops the anchor, and the next Refresh sets a new one no
 * earlier than the time already shown.
 */
#include "platform/host/refresh_clock.h"

#include <algorithm>

void RefreshClock::Refresh(std::uint64_t refresh) {
  const bool first = !anchored;
  if (!first && refresh > lastRefresh) {
    intervals[nextInterval] = refresh - lastRefresh;
    nextInterval = (nextInterval + 1) % intervals.size();
  }
  lastRefresh = refresh;
  mode = Mode::kHeld;
  if (first) {
    anchored = true;
    anchor = std::max(refresh, shown);
    shown = anchor;
    return;
  }
  // The times are unsigned, so a refresh before the anchor would wrap around in LatestGridTime.
  if (refresh < anchor) return;
  const std::uint64_t threeQuarters = step * 3 / 4;
  const std::uint64_t interval = RefreshInterval();
  if (interval < threeQuarters) {
    shown = std::max(shown, LatestGridTime(refresh + interval / 2));
    return;
  }
  std::uint64_t next = LatestGridTime(shown) + step;
  if (next > refresh + step / 2) return;
  // Jumps to the first grid time at most three quarters of a step behind. With anchor and shown at
  // 0 and a refresh at 50000, next is 16667, too old, and becomes 50001.
  if (next + threeQuarters < refresh) next = LatestGridTime(refresh - threeQuarters - 1) + step;
  shown = next;
}

void RefreshClock::FollowGrid() {
  if (anchored) mode = Mode::kGrid;
}

void RefreshClock::RealWait() {
  mode = Mode::kRealTime;
  anchored = false;
  intervals.fill(0);
}

std::uint64_t RefreshClock::Now(std::uint64_t real) {
  if (mode == Mode::kRealTime) shown = std::max(shown, real);
  if (mode == Mode::kGrid && real >= anchor) shown = std::max(shown, LatestGridTime(real));
  // Refreshes that stop coming (a window's own dialog loop, say) do not stop the clock.
  if (mode == Mode::kHeld && real > shown + kLongestHold * step) shown = LatestGridTime(real - step);
  return shown;
}

std::uint64_t RefreshClock::RefreshInterval() const {
  if (displayInterval) return displayInterval;
  std::uint64_t shortest = step;
  for (const std::uint64_t interval : intervals)
    if (interval) shortest = std::min(shortest, interval);
  return shortest;
}
