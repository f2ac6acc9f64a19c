#pragma once
// Writes a run's pictures and music: a video file through ffmpeg (.mp4, .mkv, .webm), or a
// folder of numbered PNG frames with the music as a WAV file.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/pixel_target.h"

class WavWriter {
 public:
  bool Open(const std::string& path);
  void Write(const std::int16_t* stereo, std::size_t frames, int rate);
  // Fills in the sizes; false when anything could not be written.
  bool Close();

 private:
  std::FILE* file = nullptr;
  std::vector<std::uint8_t> bytes;
  std::uint64_t frames = 0;
  int rate = 48000;
  bool failed = false;
};

class FrameCapture {
 public:
  static std::unique_ptr<FrameCapture> Open(const std::string& path, int width, int height, std::string& error);
  ~FrameCapture();

  // One frame as presented (no bits: black), scaled into the capture's size with its aspect kept
  // when it has another size.
  bool AddFrame(const PixelTarget& frame);
  void AddAudio(const std::int16_t* stereo, std::size_t frames, int rate) { wav.Write(stereo, frames, rate); }
  bool Close(std::string& error);

  int Width() const { return width; }
  int Height() const { return height; }
  std::uint64_t FramesWritten() const { return framesWritten; }

 private:
  FrameCapture() = default;
  // The frame at the capture's size, on black: 8-bit RGB for picture files, 8-8-8 pixels for a video.
  void Letterbox(const PixelTarget& frame);

  std::string path;
  bool video = false;
  int width = 0, height = 0;
  std::string workFolder;  // private: the video's pictures and music before they are joined
  std::vector<std::uint8_t> scaled;
  std::vector<std::uint8_t> yuv;  // a video's frame as the encoder takes it
  WavWriter wav;
  int encoderInput = -1;  // ffmpeg's standard input
  int encoderProcess = -1;
  std::uint64_t framesWritten = 0;
  bool failed = false;
};
