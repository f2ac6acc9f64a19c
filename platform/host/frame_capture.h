#pragma once
// Writes a run's pictures and music: a video file through ffmpeg (.mp4, .mkv, .webm), or a
// folder of numbered PNG frames with the music as a WAV file.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class WavWriter {
 public:
  bool Open(const std::string& path);
  void Write(const std::int16_t* stereo, std::size_t frames, int rate);
  // Fills in the sizes; false when anything could not be written.
  bool Close();

 private:
  std::FILE* file = nullptr;
  std::uint64_t frames = 0;
  int rate = 48000;
  bool failed = false;
};

class FrameCapture {
 public:
  static std::unique_ptr<FrameCapture> Open(const std::string& path, int width, int height, std::string& error);
  ~FrameCapture();

  // One frame of 8-bit RGB, scaled into the capture's size with its aspect kept.
  bool AddFrame(const std::uint8_t* rgb, int width, int height);
  void AddAudio(const std::int16_t* stereo, std::size_t frames, int rate) { wav.Write(stereo, frames, rate); }
  bool Close(std::string& error);

  int Width() const { return width; }
  int Height() const { return height; }
  std::uint64_t FramesWritten() const { return framesWritten; }

 private:
  FrameCapture() = default;

  std::string path;
  bool video = false;
  int width = 0, height = 0;
  std::string workFolder;  // private: the video's pictures and music before they are joined
  std::vector<std::uint8_t> scaled;
  WavWriter wav;
  int encoderInput = -1;  // ffmpeg's standard input
  int encoderProcess = -1;
  std::uint64_t framesWritten = 0;
  bool failed = false;
};
