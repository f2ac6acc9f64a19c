/*
 * Keeps the latest frame count and run time, and derives the speed from them whenever a line is
 * printed. FrameCaptured feeds these totals and redraws the live line; Finished ends that line and
 * prints the same totals, so it belongs after the last frame.
 */
#include "platform/host/capture_progress.h"

#include <unistd.h>

#include <chrono>

namespace {

constexpr int kFramesPerLine = 60;  // a live line for every second of the run

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string RealTimeFactor(double speed) {
  char text[32];
  std::snprintf(text, sizeof text, speed < 10 ? "%.2g× real time" : "%.0f× real time", speed);
  return text;
}

CaptureProgress::CaptureProgress(std::FILE* output, bool isTerminal, Clock realClock)
    : out(output), terminal(isTerminal), clock(std::move(realClock)) {}

CaptureProgress::CaptureProgress() : CaptureProgress(stderr, isatty(STDERR_FILENO) == 1, SteadySeconds) {}

void CaptureProgress::FrameCaptured(std::uint64_t frameCount, double seconds) {
  // Zero still means no earlier frame here, so this test must come before the new count is stored.
  if (frames == 0) {
    firstFrameAt = clock();
    firstFrameSeconds = seconds;
  }
  frames = frameCount;
  runSeconds = seconds;
  if (!terminal || frames % kFramesPerLine != 0) return;
  // The return to column one erases nothing; the trailing spaces cover the end of a longer
  // previous line.
  std::fprintf(out, "\rcapturing: %.0f s of the run, %llu frames, %s   ", runSeconds,
               static_cast<unsigned long long>(frames), RealTimeFactor(Speed()).c_str());
  std::fflush(out);
  lineShown = true;
}

double CaptureProgress::Speed() const {
  const double elapsed = clock() - firstFrameAt;
  // From 2 s to 12 s of the run in 4 real seconds gives 2.5; with no time elapsed, 0 avoids a
  // division by zero.
  return elapsed > 0 ? (runSeconds - firstFrameSeconds) / elapsed : 0;
}

void CaptureProgress::EndLine() {
  if (lineShown) std::fputc('\n', out);
  lineShown = false;
}

void CaptureProgress::Finished(const std::string& path) {
  EndLine();
  std::fprintf(out, "velmora: wrote %s (%.1f s, %llu frames, captured at %s)\n", path.c_str(), runSeconds,
               static_cast<unsigned long long>(frames), RealTimeFactor(Speed()).c_str());
}
