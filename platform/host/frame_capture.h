#pragma once
// Writes a run's pictures and music: a video file through ffmpeg (.mp4, .mkv, .webm), or a
// folder of numbered PNG frames with the music as a WAV file. A video's pictures and music are
// encoded side by side while the run goes on, each by its own ffmpeg, and joined at the end. A
// capture that fails leaves nothing half-written behind: the video file appears only once it is
// whole, and the frames and music of a failed folder capture are removed.

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d/drawing_threads.h"
#include "platform/win32/pixel_target.h"

class WavWriter {
 public:
  bool Open(const std::string& path);
  // False once anything could not be written.
  bool Write(const std::int16_t* stereo, std::size_t frames, int rate);
  // Fills in the sizes; false when anything could not be written.
  bool Close();
  const std::string& Path() const { return path; }

 private:
  std::string path;
  std::FILE* file = nullptr;
  std::vector<std::uint8_t> bytes;
  std::uint64_t frames = 0;
  int rate = 48000;
  bool failed = false;
};

// Frames on their way to the encoder: the run hands each one over and goes on drawing while a
// thread of the capture converts it (ConvertToYuv420) and writes it into the encoder's input.
class EncoderFeed {
 public:
  EncoderFeed() = default;
  ~EncoderFeed() { Finish(); }
  EncoderFeed(const EncoderFeed&) = delete;
  EncoderFeed& operator=(const EncoderFeed&) = delete;

  bool Start(int encoderInput, int width, int height);
  // A frame of the capture's size in 16 or 32 bits per pixel, copied into a free place (waiting
  // for one when all are taken); false once a write has failed.
  bool Hand(const PixelTarget& frame);
  // Writes what was handed over and ends the thread; false when a write failed.
  bool Finish();

 private:
  void Feed();
  static void ConvertRows(void* feed, int task);

  static constexpr int kWaiting = 3;
  struct Waiting {
    std::vector<std::uint8_t> pixels;
    PixelTarget frame;
  } waiting[kWaiting];
  int first = 0, count = 0;  // the frames waiting, oldest first
  bool ending = false, writeFailed = false;
  std::mutex mutex;
  std::condition_variable changed;
  std::thread thread;
  int descriptor = -1;
  std::vector<std::uint8_t> yuv;
  // The frame being converted, a band of rows to a task, by threads of the feed's own: the
  // drawing threads are busy with the next frame meanwhile.
  const PixelTarget* converting = nullptr;
  DrawingThreads converters;
};

class FrameCapture {
 public:
  static std::unique_ptr<FrameCapture> Open(const std::string& path, int width, int height, std::string& error);
  ~FrameCapture();

  // One frame as presented (no bits: black), scaled into the capture's size with its aspect kept
  // when it has another size. False once the capture has failed: nothing more is written.
  bool AddFrame(const PixelTarget& frame);
  // Interleaved stereo at the capture's one rate (that of the first call).
  bool AddAudio(const std::int16_t* stereo, std::size_t frames, int rate);
  // Finishes the files. On failure, error says why and what became of the partial capture.
  bool Close(std::string& error);

  int Width() const { return width; }
  int Height() const { return height; }
  std::uint64_t FramesWritten() const { return framesWritten; }

 private:
  FrameCapture() = default;
  // The frame at the capture's size, on black: 8-bit RGB for picture files, 8-8-8 pixels for a video.
  void Letterbox(const PixelTarget& frame);
  void Fail(const std::string& why);
  bool StartMusicEncoder(int rate);
  // The encoded pictures in the private folder, before they are joined to the music.
  std::string PicturesFile() const { return workFolder + (webm ? "/pictures.webm" : "/pictures.mkv"); }
  bool CloseVideo(std::string& error);
  // The frames and music written so far into a folder capture.
  void RemoveFolderCapture();

  std::string path;
  bool video = false;
  bool webm = false;  // VP9 and Opus instead of H.264 and AAC
  int width = 0, height = 0;
  bool madeFolder = false;  // a folder capture's folder did not exist before
  std::string workFolder;  // private: the video's pictures and music before they are joined
  std::vector<std::uint8_t> scaled;
  EncoderFeed feed;
  WavWriter wav;          // a folder capture's music
  int encoderInput = -1;  // the pictures' ffmpeg's standard input
  int encoderProcess = -1;
  int musicInput = -1;  // the music's, started with the first music
  int musicProcess = -1;
  std::vector<std::uint8_t> musicBytes;
  std::uint64_t framesWritten = 0;
  bool failed = false;
  // The pictures' or the music's ffmpeg stopped reading; its exit says more.
  bool encoderStopped = false, musicStopped = false;
  std::string failure;  // why, when failed otherwise
};
