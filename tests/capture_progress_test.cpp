// What a capture says while it runs and when it is done: a live line on a terminal only, a
// closing line everywhere, and a speed that counts from the first frame captured.

#include "platform/host/capture_progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Everything written to a stream in memory.
class Written {
 public:
  Written() : file(open_memstream(&buffer, &size)) {}
  ~Written() {
    std::fclose(file);
    std::free(buffer);
  }
  std::FILE* File() { return file; }
  std::string Text() {
    std::fflush(file);
    return std::string(buffer, size);
  }

 private:
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* file;
};

TEST(CaptureProgress, ALiveLineOnATerminalOnlyAndAClosingLineEverywhere) {
  struct Case {
    const char* what;
    bool terminal;
    double realSecondsPerFrame;
    std::string expected;
  } cases[] = {
      {"terminal", true, 1.0 / 150,
       "\rcapturing: 1 s of the run, 60 frames, 2.5× real time   "
       "\rcapturing: 2 s of the run, 120 frames, 2.5× real time   \n"
       "velmora: wrote demo.mp4 (2.5 s, 150 frames, captured at 2.5× real time)\n"},
      {"log", false, 1.0 / 150, "velmora: wrote demo.mp4 (2.5 s, 150 frames, captured at 2.5× real time)\n"},
      {"slow terminal", true, 1.0 / 3,
       "\rcapturing: 1 s of the run, 60 frames, 0.05× real time   "
       "\rcapturing: 2 s of the run, 120 frames, 0.05× real time   \n"
       "velmora: wrote demo.mp4 (2.5 s, 150 frames, captured at 0.05× real time)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Written written;
    // The clock has run for a long while before the first frame: loading, the frames before --start.
    double now = 1000;
    CaptureProgress progress(written.File(), c.terminal, [&] { return now; });
    for (int frame = 1; frame <= 150; ++frame) {
      progress.FrameCaptured(frame, frame / 60.0);
      now += c.realSecondsPerFrame;
    }
    now -= c.realSecondsPerFrame;  // the file is complete as the last frame is captured
    progress.Finished("demo.mp4");
    EXPECT_EQ(written.Text(), c.expected);
  }
}

TEST(CaptureProgress, SpeedsAreReadable) {
  const struct {
    double speed;
    const char* text;
  } cases[] = {{0.0, "0× real time"},    {0.052, "0.052× real time"}, {0.5, "0.5× real time"},
               {2.74, "2.7× real time"}, {9.4, "9.4× real time"},     {12.4, "12× real time"}};
  for (const auto& c : cases) EXPECT_EQ(RealTimeFactor(c.speed), c.text) << c.speed;
}

}  // namespace
