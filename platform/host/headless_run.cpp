/*
 * Turns movements of the simulated clock into files: shots, capture pictures and the capture's
 * music. PresentFrame keeps a copy of the newest frame, and ClockMoved later decides how often
 * that copy is written, so output depends on clock time and not on how many frames the program
 * presents. Begin must succeed before the program runs and Finish comes after it, since the
 * capture is opened in one and closed in the other. Shots and the end of the run are timed from
 * the first SongStarted.
 */
#include "platform/host/headless_run.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/ddraw/display_drivers.h"
#include "platform/host/frame_capture.h"
#include "platform/host/output_checks.h"
#include "platform/host/png_file.h"
#include "platform/host/setup_answers.h"
#include "platform/sound/audio_output.h"
#include "platform/win32/window_system.h"

namespace {

constexpr int kCaptureRate = 60;
constexpr int kSilentRate = 48000;  // when the program never opens its sound output

// Computed from the step number rather than by adding a rounded step length, so the rounding never
// accumulates: step 1 is at 16666, step 3 at 50000 and step 60 at exactly 1000000.
std::uint64_t CaptureStepTime(std::uint64_t step) { return step * 1000000 / kCaptureRate; }

std::uint64_t SecondsToMicroseconds(double seconds) { return static_cast<std::uint64_t>(std::llround(seconds * 1e6)); }

std::string ShotName(double time) {
  char name[64];
  std::snprintf(name, sizeof name, "shot-%g.png", time);
  return name;
}

}  // namespace

HeadlessRun::HeadlessRun(const HostOptions& runOptions)
    : options(runOptions), start(runOptions.start), audio("Capture") {
  answerDialog = [this](HWND dialog) { AnswerSetupDialog(dialog, options); };
  // Only a run told to draw on the GPU offers it.
  offersGpu = !options.device.empty() && !NamesSoftwareDevice(options.device);
  SetAudioOutput(&audio);
}

// The registered pointer refers to a member, so it is withdrawn here, before the members are
// destroyed.
HeadlessRun::~HeadlessRun() { SetAudioOutput(nullptr); }

bool HeadlessRun::Begin() {
  start.Prepare();
  std::string problem;
  if (!CheckRunOutputs(options, problem)) {
    std::fprintf(stderr, "velmora: %s\n", problem.c_str());
    return false;
  }
  if (options.capturePath.empty()) return true;
  int width = 1024, height = 768;
  if (options.window) {
    width = 640;
    height = 480;
  } else if (options.modeWidth > 0) {
    width = options.modeWidth;
    height = options.modeHeight;
  }
  std::string error;
  capture = FrameCapture::Open(options.capturePath, width, height, error);
  if (!capture) {
    std::fprintf(stderr, "velmora: %s\n", error.c_str());
    return false;
  }
  return true;
}

bool HeadlessRun::Finish() {
  if (!capture) return !shotMissing;
  progress.EndLine();
  std::string error;
  // A failed write of the music fails the capture, which Close then reports.
  WriteCaptureMusic(true);
  const bool written = capture->Close(error);
  if (written)
    progress.Finished(options.capturePath);
  else
    std::fprintf(stderr, "velmora: %s\n", error.c_str());
  capture.reset();
  return written && !shotMissing;
}

void HeadlessRun::WindowShown(HWND window, const char*, int, int, bool) {
  // Only the first window shown is kept; EndRun later sends its key there.
  if (!mainWindow) mainWindow = window;
}

bool HeadlessRun::WantsFramePixels() {
  return FramesSeen() && (capture || nextShot < options.shots.size());
}

void HeadlessRun::PresentFrame(const PixelTarget& frame, int screenX, int screenY) {
  HeadlessHost::PresentFrame(frame, screenX, screenY);
  KeepFrame(frame);
}

void HeadlessRun::SongStarted() {
  if (demoStarted) return;
  demoStarted = true;
  demoStart = Microseconds();
  start.DemoBegan(demoStart);
}

void HeadlessRun::KeepFrame(const PixelTarget& frame) {
  // Only a run that writes pictures needs them, and only once they are drawn.
  if (!frame.bits || (!capture && nextShot >= options.shots.size()) || !FramesSeen()) return;
  const size_t rowBytes = static_cast<size_t>(frame.width) * frame.bitsPerPixel / 8;
  lastFrameBytes.resize(rowBytes * frame.height);
  for (int y = 0; y < frame.height; ++y)
    std::memcpy(&lastFrameBytes[y * rowBytes], frame.bits + y * frame.pitch, rowBytes);
  // Copies size and masks along with the caller's pointer and pitch, which must then be redirected
  // to the packed copy. A 640-pixel row at 16 bits takes 1280 bytes here, whatever the source
  // pitch.
  lastFrame = frame;
  lastFrame.bits = lastFrameBytes.data();
  lastFrame.pitch = static_cast<std::ptrdiff_t>(rowBytes);
  rgbCurrent = false;
}

const std::vector<std::uint8_t>& HeadlessRun::LastFrameRgb() {
  if (rgbCurrent) return lastFrameRgb;
  lastFrameRgb.resize(static_cast<size_t>(lastFrame.width) * lastFrame.height * 3);
  std::uint8_t* out = lastFrameRgb.data();
  for (int y = 0; y < lastFrame.height; ++y)
    for (int x = 0; x < lastFrame.width; ++x) {
      const Rgb c = ReadPixel(lastFrame, x, y);
      *out++ = c.red;
      *out++ = c.green;
      *out++ = c.blue;
    }
  rgbCurrent = true;
  return lastFrameRgb;
}

void HeadlessRun::WriteShot(double time) {
  const std::string path = (std::filesystem::path(options.outputFolder) / ShotName(time)).string();
  const std::vector<std::uint8_t>& rgb = LastFrameRgb();
  if (rgb.empty() || FAILED(WritePngFile(path.c_str(), rgb.data(), lastFrame.width, lastFrame.height, lastFrame.width * 3))) {
    std::fprintf(stderr, "velmora: could not write %s\n", path.c_str());
    shotMissing = true;
  }
}

void HeadlessRun::WriteCaptureStep() {
  bool captured = capture->AddFrame(lastFrame);
  // Counted before the music is written, because WriteCaptureMusic fills up to captureSteps and
  // would otherwise stay a step behind.
  ++captureSteps;
  captured = WriteCaptureMusic(false) && captured;
  // A capture that cannot go on makes the rest of the run pointless.
  if (!captured)
    EndRun();
  else
    progress.FrameCaptured(capture->FramesWritten(), static_cast<double>(captureSteps) / kCaptureRate);
}

bool HeadlessRun::WriteCaptureMusic(bool runOver) {
  if (musicRate == 0) {
    if (audio.IsOpen())
      musicRate = audio.Rate();
    else if (runOver)
      musicRate = kSilentRate;
    else
      return true;
  }
  // Catches up on every step still without music. If the output opens after 119 silent steps, step
  // 120 writes 119 blocks of zeros and then renders one block.
  for (; musicSteps < captureSteps; ++musicSteps) {
    // The music of exactly this sixtieth of a second, from the same clock as the picture; the
    // steps before the output opened, and after it closed, are silent.
    const std::size_t frames = FramesInInterval(musicRate, musicSteps, kCaptureRate);
    samples.assign(frames * 2, 0);
    if (musicSteps + 1 == captureSteps && audio.Rate() == musicRate) RenderMusicSamples(samples.data(), frames);
    if (!capture->AddAudio(samples.data(), frames, musicRate)) return false;
  }
  return true;
}

void HeadlessRun::ClockMoved() {
  const std::uint64_t now = Microseconds();
  const bool shown = start.Shown(now);
  // One clock movement can span several steps, and each gets the same kept frame: from step 0, a
  // jump to 50000 microseconds past the start moment writes steps 0 to 3.
  if (capture && shown)
    while (start.Moment() + CaptureStepTime(captureSteps) <= now) WriteCaptureStep();
  if (!demoStarted) return;

  const std::uint64_t demoTime = now - demoStart;
  // Shots are taken strictly in list order, so one not yet due holds back those after it. Times
  // before the start point are passed over without a file.
  for (; nextShot < options.shots.size() && SecondsToMicroseconds(options.shots[nextShot]) <= demoTime; ++nextShot)
    if (options.shots[nextShot] >= options.start) WriteShot(options.shots[nextShot]);
  if (demoTime >= SecondsToMicroseconds(options.until)) EndRun();
}

void HeadlessRun::EndRun() {
  // ClockMoved calls this on each movement past the end time, so the flag keeps the key to a
  // single post. Without a live window the flag stays clear and a later call tries again.
  if (ending || !IsWindow(mainWindow)) return;
  ending = true;
  PostMessageA(mainWindow, WM_KEYDOWN, VK_ESCAPE, 1);
}
