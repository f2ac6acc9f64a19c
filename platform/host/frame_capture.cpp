#include "platform/host/frame_capture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/host/png_file.h"
#include "platform/host/yuv_frames.h"

extern char** environ;

namespace {

// x264's quickest preset, with the three of its tools that pay most for these pictures: B-frames
// (without their costly placement search), arithmetic coding, and adaptive quantisation, which
// stops the dither's grain from taking the bits of the flat and dark areas. Against the quickest
// preset alone at CRF 17, a whole-demo capture is less than half the size, looks the same (SSIM
// within 0.003) and takes about a fifth more encoding time.
constexpr const char* kVideoPreset = "ultrafast";
constexpr const char* kVideoQuality = "18.5";
constexpr const char* kVideoTools = "bframes=3:b-adapt=0:cabac=1:aq-mode=1";
// VP9's real-time mode at its own default speed encodes these pictures at five frames a second
// here; speed 6, with rows in parallel, at 80, for an SSIM 0.0025 lower.
constexpr const char* kVp9Speed = "6";

void Put32(std::FILE* file, std::uint32_t value) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                 static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  std::fwrite(bytes, 1, 4, file);
}

void Put16(std::FILE* file, std::uint16_t value) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
  std::fwrite(bytes, 1, 2, file);
}

// Interleaved 16-bit samples as the little-endian bytes WAV files and ffmpeg's s16le expect.
void LittleEndianSamples(const std::int16_t* samples, std::size_t count, std::vector<std::uint8_t>& bytes) {
  bytes.resize(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    const auto sample = static_cast<std::uint16_t>(samples[i]);
    bytes[i * 2] = static_cast<std::uint8_t>(sample);
    bytes[i * 2 + 1] = static_cast<std::uint8_t>(sample >> 8);
  }
}

std::string Extension(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  const size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
  return extension;
}

// Starts a program with these arguments (no shell); its standard input is a pipe when stdinPipe
// is given. Returns the process id, or -1.
pid_t Spawn(const std::vector<std::string>& arguments, int* stdinPipe) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pipeEnds[2] = {-1, -1};
  if (stdinPipe) {
    // Closed on exec, so that no other child holds an encoder's input open (dup2 gives the
    // child's standard input without the flag).
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  }
  pid_t process = -1;
  const int result = posix_spawnp(&process, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (stdinPipe) {
    close(pipeEnds[0]);
    if (result != 0) {
      close(pipeEnds[1]);
      return -1;
    }
    *stdinPipe = pipeEnds[1];
  }
  return result == 0 ? process : -1;
}

// The wait status of a finished process, or -1 when it cannot be had.
int Wait(pid_t process) {
  int status = 0;
  while (waitpid(process, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return status;
}

bool Succeeded(int status) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

std::string Describe(int status) {
  if (status >= 0 && WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (status >= 0 && WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "unknown exit";
}

// Why a write into this file failed, with errno's word when the failing call left one.
std::string WriteFailure(const std::string& file) {
  return "could not write " + file + (errno ? " (" + std::string(std::strerror(errno)) + ")" : "");
}

// A pipe whose reader has gone raises SIGPIPE, which would end the whole program without a word;
// it is held back while writing, so a broken pipe is an ordinary failed write.
bool WriteAll(int descriptor, const std::uint8_t* data, size_t size) {
  sigset_t pipeSignal, previous, pending;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  sigpending(&pending);
  const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
  bool written = true;
  while (size > 0) {
    const ssize_t count = write(descriptor, data, size);
    if (count < 0) {
      if (errno == EINTR) continue;
      written = false;
      break;
    }
    data += count;
    size -= static_cast<size_t>(count);
  }
  if (!written && errno == EPIPE && !pendingBefore) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return written;
}

std::string FrameName(std::uint64_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(number));
  return name;
}

// Where a video is joined before it takes its name: beside it, with the suffix ffmpeg reads
// the format from.
std::string PartialName(const std::string& path) {
  const std::filesystem::path video(path);
  return (video.parent_path() / (video.stem().string() + ".partial" + video.extension().string())).string();
}

}  // namespace

bool WavWriter::Open(const std::string& wavPath) {
  path = wavPath;
  file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  // The sizes are filled in when the file is closed.
  static const std::uint8_t header[44] = {};
  return std::fwrite(header, 1, sizeof header, file) == sizeof header;
}

bool WavWriter::Write(const std::int16_t* stereo, std::size_t count, int newRate) {
  if (!file || failed) return false;
  rate = newRate;
  LittleEndianSamples(stereo, count * 2, bytes);
  failed = std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size();
  frames += count;
  return !failed;
}

bool WavWriter::Close() {
  if (!file) return false;
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * 4);
  if (std::fseek(file, 0, SEEK_SET) != 0) failed = true;
  std::fwrite("RIFF", 1, 4, file);
  Put32(file, 36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, file);
  Put32(file, 16);
  Put16(file, 1);  // PCM
  Put16(file, 2);
  Put32(file, static_cast<std::uint32_t>(rate));
  Put32(file, static_cast<std::uint32_t>(rate) * 4);
  Put16(file, 4);
  Put16(file, 16);
  std::fwrite("data", 1, 4, file);
  Put32(file, dataBytes);
  const bool written = !std::ferror(file) && !failed;
  const bool closed = std::fclose(file) == 0;
  file = nullptr;
  return written && closed;
}

std::unique_ptr<FrameCapture> FrameCapture::Open(const std::string& path, int width, int height, std::string& error) {
  std::unique_ptr<FrameCapture> capture(new FrameCapture);
  capture->path = path;
  capture->width = width;
  capture->height = height;
  const std::string extension = Extension(path);
  capture->webm = extension == ".webm";
  capture->video = extension == ".mp4" || extension == ".mkv" || capture->webm;
  capture->scaled.assign(static_cast<size_t>(width) * height * (capture->video ? 4 : 3), 0);

  if (!capture->video) {
    std::error_code failure;
    capture->madeFolder = !std::filesystem::exists(path, failure);
    std::filesystem::create_directories(path, failure);
    if (failure || !capture->wav.Open(path + "/music.wav")) {
      error = "cannot write into the folder " + path;
      capture->RemoveFolderCapture();
      return nullptr;
    }
    return capture;
  }

  std::string pattern = (std::filesystem::temp_directory_path() / "velmora-capture-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    error = "cannot make a private folder for the capture";
    return nullptr;
  }
  capture->workFolder = pattern;
  const bool webm = capture->webm;
  std::vector<std::string> arguments = {
      "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s",
      std::to_string(width) + "x" + std::to_string(height), "-r", "60", "-i", "-",
      // Tagged as converted, so that players turn it back into the same colours.
      "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
      "-c:v", webm ? "libvpx-vp9" : "libx264",
      webm ? "-deadline" : "-preset", webm ? "realtime" : kVideoPreset,
      webm ? "-b:v" : "-crf", webm ? "6M" : kVideoQuality,
      capture->PicturesFile()};
  if (webm)
    arguments.insert(arguments.end() - 1, {"-cpu-used", kVp9Speed, "-row-mt", "1"});
  else
    arguments.insert(arguments.end() - 1, {"-x264-params", kVideoTools});
  // ffmpeg reads its input from the pipe only: nothing else of the command line is ours to fear.
  capture->encoderProcess = Spawn(arguments, &capture->encoderInput);
  if (capture->encoderProcess < 0) {
    error = "cannot start ffmpeg to write " + path + " (is it installed?)";
    return nullptr;
  }
  // A frame is about a megabyte: a pipe that holds one takes it in a few writes, not hundreds.
  fcntl(capture->encoderInput, F_SETPIPE_SZ, 1 << 20);
  if (!capture->feed.Start(capture->encoderInput, width, height)) {
    error = "cannot start the thread that feeds ffmpeg";
    return nullptr;
  }
  return capture;
}

FrameCapture::~FrameCapture() {
  feed.Finish();
  if (encoderInput >= 0) close(encoderInput);
  if (musicInput >= 0) close(musicInput);
  if (encoderProcess > 0) Wait(encoderProcess);
  if (musicProcess > 0) Wait(musicProcess);
  if (!workFolder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(workFolder, ignored);
  }
}

void FrameCapture::Letterbox(const PixelTarget& frame) {
  std::fill(scaled.begin(), scaled.end(), 0);
  if (!frame.bits || frame.width <= 0 || frame.height <= 0) return;
  // Nearest pixels, on black.
  const int bytes = video ? 4 : 3;
  const double scale = std::min(static_cast<double>(width) / frame.width, static_cast<double>(height) / frame.height);
  const int shownWidth = std::max(1, static_cast<int>(frame.width * scale));
  const int shownHeight = std::max(1, static_cast<int>(frame.height * scale));
  const int left = (width - shownWidth) / 2, top = (height - shownHeight) / 2;
  for (int y = 0; y < shownHeight; ++y) {
    const int sourceY = std::min(frame.height - 1, static_cast<int>(y / scale));
    std::uint8_t* out = &scaled[(static_cast<size_t>(top + y) * width + left) * bytes];
    for (int x = 0; x < shownWidth; ++x, out += bytes) {
      const Rgb c = ReadPixel(frame, std::min(frame.width - 1, static_cast<int>(x / scale)), sourceY);
      if (video) {
        out[0] = c.blue;
        out[1] = c.green;
        out[2] = c.red;
      } else {
        out[0] = c.red;
        out[1] = c.green;
        out[2] = c.blue;
      }
    }
  }
}

bool FrameCapture::AddFrame(const PixelTarget& frame) {
  if (failed) return false;
  ++framesWritten;
  if (!video) {
    Letterbox(frame);
    const std::string name = path + FrameName(framesWritten);
    errno = 0;
    if (FAILED(WritePngFile(name.c_str(), scaled.data(), width, height, width * 3))) Fail(WriteFailure(name));
    return !failed;
  }
  bool handed;
  if (frame.bits && frame.width == width && frame.height == height &&
      (frame.bitsPerPixel == 16 || frame.bitsPerPixel == 32)) {
    handed = feed.Hand(frame);
  } else {
    Letterbox(frame);
    PixelTarget letterboxed;
    letterboxed.bits = scaled.data();
    letterboxed.width = width;
    letterboxed.height = height;
    letterboxed.pitch = static_cast<std::ptrdiff_t>(width) * 4;
    letterboxed.bitsPerPixel = 32;
    letterboxed.redMask = 0xFF0000;
    letterboxed.greenMask = 0x00FF00;
    letterboxed.blueMask = 0x0000FF;
    handed = feed.Hand(letterboxed);
  }
  if (!handed) failed = encoderStopped = true;
  return !failed;
}

bool EncoderFeed::Start(int encoderInput, int width, int height) {
  descriptor = encoderInput;
  yuv.assign(Yuv420Size(width, height), 0);
  for (Waiting& place : waiting) place.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
  try {
    thread = std::thread(&EncoderFeed::Feed, this);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool EncoderFeed::Hand(const PixelTarget& frame) {
  std::unique_lock<std::mutex> lock(mutex);
  changed.wait(lock, [&] { return count < kWaiting || writeFailed; });
  if (writeFailed) return false;
  Waiting& place = waiting[(first + count) % kWaiting];
  lock.unlock();
  // Only this thread fills places, and the feeding thread leaves this one alone until it is counted.
  const std::size_t rowBytes = static_cast<std::size_t>(frame.width) * (frame.bitsPerPixel / 8);
  for (int y = 0; y < frame.height; ++y)
    std::memcpy(&place.pixels[y * rowBytes], frame.bits + y * frame.pitch, rowBytes);
  place.frame = frame;
  place.frame.bits = place.pixels.data();
  place.frame.pitch = static_cast<std::ptrdiff_t>(rowBytes);
  lock.lock();
  if (writeFailed) return false;
  ++count;
  changed.notify_all();
  return true;
}

// Threads that convert a frame, and the chroma rows each task converts: a 3840 × 2160 frame takes
// one thread 11 ms, more than the demo's 60 frames a second at twice real time leave it.
constexpr int kConverters = 4;
constexpr int kConvertedRows = 64;

void EncoderFeed::ConvertRows(void* context, int task) {
  auto* self = static_cast<EncoderFeed*>(context);
  ConvertToYuv420Rows(*self->converting, self->yuv.data(), task * kConvertedRows, (task + 1) * kConvertedRows);
}

void EncoderFeed::Feed() {
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    changed.wait(lock, [&] { return count > 0 || ending; });
    if (count == 0) return;
    Waiting& place = waiting[first];
    lock.unlock();
    converting = &place.frame;
    const int chromaRows = (place.frame.height + 1) / 2;
    converters.Run(std::min(kConverters, DrawingThreadCount()), (chromaRows + kConvertedRows - 1) / kConvertedRows,
                   ConvertRows, this);
    const bool written = WriteAll(descriptor, yuv.data(), yuv.size());
    lock.lock();
    first = (first + 1) % kWaiting;
    --count;
    if (!written) {
      // Nothing more can go in: what waits is dropped, and the run is told at its next frame.
      writeFailed = true;
      first = (first + count) % kWaiting;
      count = 0;
    }
    changed.notify_all();
  }
}

bool EncoderFeed::Finish() {
  if (thread.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ending = true;
    }
    changed.notify_all();
    thread.join();
  }
  return !writeFailed;
}

bool FrameCapture::AddAudio(const std::int16_t* stereo, std::size_t frames, int rate) {
  if (failed) return false;
  if (!video) {
    errno = 0;
    if (!wav.Write(stereo, frames, rate)) Fail(WriteFailure(wav.Path()));
    return !failed;
  }
  if (musicProcess < 0 && !StartMusicEncoder(rate)) return false;
  LittleEndianSamples(stereo, frames * 2, musicBytes);
  if (!WriteAll(musicInput, musicBytes.data(), musicBytes.size())) failed = musicStopped = true;
  return !failed;
}

// The music is encoded while the run goes on, so that joining it to the pictures at the end
// is a copy. It is little beside the pictures: a pipe holds seconds of it.
bool FrameCapture::StartMusicEncoder(int rate) {
  const std::vector<std::string> arguments = {
      "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "s16le", "-ar", std::to_string(rate), "-ac", "2", "-i", "-",
      "-c:a", webm ? "libopus" : "aac", "-b:a", "192k", workFolder + "/music.mka"};
  musicProcess = Spawn(arguments, &musicInput);
  if (musicProcess < 0) Fail("cannot start ffmpeg to encode the music of " + path);
  return !failed;
}

void FrameCapture::Fail(const std::string& why) {
  failed = true;
  failure = why;
}

void FrameCapture::RemoveFolderCapture() {
  std::error_code ignored;
  for (std::uint64_t frame = 1; frame <= framesWritten; ++frame) std::filesystem::remove(path + FrameName(frame), ignored);
  std::filesystem::remove(path + "/music.wav", ignored);
  if (madeFolder) std::filesystem::remove(path, ignored);  // only when nothing else came into it
}

bool FrameCapture::Close(std::string& error) {
  if (video) return CloseVideo(error);
  errno = 0;
  if (!wav.Close() && !failed) Fail(WriteFailure(wav.Path()));
  if (!failed) return true;
  RemoveFolderCapture();
  error = "capture failed: " + failure + "; removed the frames and music written so far into " + path;
  return false;
}

bool FrameCapture::CloseVideo(std::string& error) {
  if (!feed.Finish()) failed = encoderStopped = true;
  close(encoderInput);
  encoderInput = -1;
  const bool music = musicProcess > 0;
  if (music) {
    close(musicInput);
    musicInput = -1;
  }
  const int encoding = Wait(encoderProcess);
  const int musicEncoding = music ? Wait(musicProcess) : 0;
  encoderProcess = musicProcess = -1;
  std::string why;
  if (encoderStopped)
    why = "ffmpeg ended (" + Describe(encoding) + ") before it took every frame of " + path;
  else if (musicStopped)
    why = "ffmpeg ended (" + Describe(musicEncoding) + ") before it took all the music of " + path;
  else if (failed)
    why = failure;
  else if (!Succeeded(encoding))
    why = "ffmpeg could not encode the pictures of " + path + " (" + Describe(encoding) + ")";
  else if (music && !Succeeded(musicEncoding))
    why = "ffmpeg could not encode the music of " + path + " (" + Describe(musicEncoding) + ")";
  if (!why.empty()) {
    // The pictures so far live in the private folder, which goes with the capture.
    error = "capture failed: " + why + "; nothing was written to " + path;
    return false;
  }

  const std::string partial = PartialName(path);
  std::vector<std::string> join = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", PicturesFile()};
  if (music) join.insert(join.end(), {"-i", workFolder + "/music.mka", "-shortest"});
  join.insert(join.end(), {"-c", "copy", partial});
  const pid_t joining = Spawn(join, nullptr);
  const int joined = joining < 0 ? -1 : Wait(joining);
  std::error_code renaming;
  if (Succeeded(joined)) std::filesystem::rename(partial, path, renaming);
  if (!Succeeded(joined) || renaming) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    error = "capture failed: " + (renaming ? "could not rename " + partial + " to " + path + " (" + renaming.message() + ")"
                                           : "ffmpeg could not join the pictures and the music into " + path + " (" +
                                                 Describe(joined) + ")") +
            "; removed the partial video " + partial;
    return false;
  }
  return true;
}
