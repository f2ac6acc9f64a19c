#pragma once
// What a capture tells the person running it. On a terminal, a line rewritten in place every
// second of the run (seconds captured, frames, speed); anywhere else, a log or a pipe, nothing
// until the closing line, which says what was written.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

class CaptureProgress {
 public:
  // A clock in seconds; only its differences count.
  using Clock = std::function<double()>;

  // Writes to out; the live line only when out is a terminal.
  CaptureProgress(std::FILE* out, bool terminal, Clock clock);
  // Standard error, the steady clock.
  CaptureProgress();

  // Each captured frame: how many so far, and the seconds of the run they hold. The speed counts
  // from the first frame, so that starting up and computing the frames before --start do not
  // count against it.
  void FrameCaptured(std::uint64_t frames, double runSeconds);
  // Ends a live line left on the terminal, so that what follows starts on a line of its own.
  void EndLine();
  // The closing line of a whole capture, written once the file is complete: the path, the
  // seconds of the run and frames it holds, and the speed.
  void Finished(const std::string& path);

  // Seconds of the run per real second, since the first frame.
  double Speed() const;

 private:
  std::FILE* out;
  bool terminal;
  Clock clock;
  double firstFrameAt = 0, firstFrameSeconds = 0;
  std::uint64_t frames = 0;
  double runSeconds = 0;
  bool lineShown = false;  // a live line waits for its end
};

// "2.7× real time": two significant figures below 10, so that a slow run does not read 0.0.
std::string RealTimeFactor(double speed);
