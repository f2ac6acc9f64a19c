#pragma once
// A whole run without a display: the setup dialog answered from the options, shots of the
// frames shown at given demo times, a capture of every frame and the music, and the end of the
// run at a given demo time through the same Escape key a person would press.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/capture_progress.h"
#include "platform/host/headless_host.h"
#include "platform/host/host_options.h"
#include "platform/host/start_point.h"
#include "platform/sound/pulled_audio_output.h"

class FrameCapture;

class HeadlessRun : public HeadlessHost {
 public:
  explicit HeadlessRun(const HostOptions& options);
  ~HeadlessRun() override;

  // False (with a message) when the shots or the capture cannot be written.
  bool Begin();
  // Finishes the capture files and says what was written; false when writing them or a shot failed.
  bool Finish();

  void WindowShown(HWND window, const char* title, int width, int height, bool shown) override;
  void PresentFrame(const PixelTarget& frame, int screenX, int screenY) override;
  void SongStarted() override;
  bool FramesSeen() override { return start.Drawn(Microseconds()); }
  bool WantsFramePixels() override;

 protected:
  void ClockMoved() override;

 private:
  void KeepFrame(const PixelTarget& frame);
  // The kept frame as 8-bit RGB (converted once per frame kept).
  const std::vector<std::uint8_t>& LastFrameRgb();
  void WriteShot(double time);
  void WriteCaptureStep();
  // The music of the capture steps taken so far. A capture has one rate, that of the music's
  // output: the steps before it opens are written as silence once its rate is known (or, when it
  // never opens, at the end).
  bool WriteCaptureMusic(bool runOver);
  // Ends the run through the Escape key, as a person would.
  void EndRun();

  HostOptions options;
  StartPoint start;
  PulledAudioOutput audio;
  std::unique_ptr<FrameCapture> capture;
  HWND mainWindow = nullptr;

  // The frame presented last, in its own format; converted to RGB only when it is written.
  std::vector<std::uint8_t> lastFrameBytes;
  PixelTarget lastFrame;
  std::vector<std::uint8_t> lastFrameRgb;
  bool rgbCurrent = false;

  bool demoStarted = false;
  std::uint64_t demoStart = 0;
  size_t nextShot = 0;
  bool ending = false;
  std::uint64_t captureSteps = 0;
  std::uint64_t musicSteps = 0;  // steps whose music is written
  int musicRate = 0;             // the capture's, once known
  std::vector<std::int16_t> samples;
  CaptureProgress progress;
  bool shotMissing = false;
};
