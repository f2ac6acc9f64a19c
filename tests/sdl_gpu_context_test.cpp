/*
 * Checks how a finished picture gets into an SDL window, first as arithmetic and then as pixels
 * read back from an OpenGL ES context. The fixture starts SDL video, and each test opens its
 * windows through OpenWindow, draws with Show or ShowPixels and lets ExpectPictureShown compare
 * the window with kPicture. The expected place of the picture comes from FitKeepingAspect, so the
 * pixel tests rest on the table test before them. Where no video or context can be had, the pixel
 * tests skip instead of failing.
 */
#include "platform/host/sdl_gpu_context.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/gles/gl_api.h"

namespace {

struct FitCase {
  const char* name;
  int width, height, outputWidth, outputHeight;
  FittedRectangle expected;
};

TEST(FitKeepingAspect, FillsTheOutputAsFarAsTheAspectAllows) {
  // The tighter side sets the scale and the rest is split into two bars, rounded down. For 1024 x
  // 768 in 300 x 600 the width limits: 300 * 3 / 4 = 225 rows, and (600 - 225) / 2 = 187.5 gives y
  // = 187.
  const FitCase cases[] = {
      {"same size", 640, 480, 640, 480, {0, 0, 640, 480}},
      {"same aspect, larger", 640, 480, 1280, 960, {0, 0, 1280, 960}},
      {"wider output: bars left and right", 640, 480, 1920, 1080, {240, 0, 1440, 1080}},
      {"taller output: bars above and below", 640, 480, 1024, 1024, {0, 128, 1024, 768}},
      {"smaller output", 1024, 768, 300, 600, {0, 187, 300, 225}},
      {"one column over: no bar of half a pixel", 800, 600, 801, 600, {0, 0, 800, 600}},
      {"minimised output", 640, 480, 0, 0, {0, 0, 0, 0}},
      {"empty picture", 0, 0, 640, 480, {0, 0, 0, 0}},
  };
  for (const FitCase& c : cases)
    EXPECT_EQ(FitKeepingAspect(c.width, c.height, c.outputWidth, c.outputHeight), c.expected) << c.name;
}

using Rgb8 = std::array<int, 3>;

// A 4 × 2 picture, every pixel its own colour; row 0 is the top.
constexpr int kPictureWidth = 4, kPictureHeight = 2;
// Since no two pixels match, a flipped or mirrored picture, or one with red and blue exchanged,
// cannot pass.
constexpr Rgb8 kPicture[kPictureHeight][kPictureWidth] = {
    {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}},
    {{0, 255, 255}, {255, 0, 255}, {255, 255, 0}, {255, 128, 0}},
};

struct WindowCase {
  const char* name;
  int width, height;
};
// The picture's 2:1 in a wider window and in a taller one.
constexpr WindowCase kWindows[] = {{"bars left and right", 512, 128}, {"bars above and below", 128, 512}};

class SdlGlContextTest : public testing::Test {
 protected:
  void SetUp() override {
    // The offscreen driver needs no display and keeps what was drawn after a swap.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // Skipping here leaves videoStarted false; TearDown still runs and must not quit a subsystem
    // that never started.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no SDL video here: " << SDL_GetError();
    videoStarted = true;
  }
  // The window and its context go first, while SDL video is still running.
  void TearDown() override {
    CloseWindow();
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // False (the test then skips) where no OpenGL ES 3 context can be had.
  bool OpenWindow(int width, int height) {
    CloseWindow();
    // RequestAttributes is evaluated before SDL_CreateWindow is entered, which matters because SDL
    // reads the GL attributes when it creates the window.
    window = SDL_CreateWindow("", 0, 0, width, height, SDL_WINDOW_HIDDEN | SdlGlContext::RequestAttributes());
    gl = window ? SdlGlContext::Create(window, &why) : nullptr;
    // The attributes are global to SDL, so they are put back before anything else creates a
    // window.
    SDL_GL_ResetAttributes();
    windowWidth = width;
    windowHeight = height;
    return gl != nullptr;
  }
  // The context is released before the window it was made on. Calling this with nothing open does
  // nothing, so OpenWindow and TearDown both call it freely.
  void CloseWindow() {
    gl.reset();
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
  }

  // (x, y) from the window's top left.
  Rgb8 WindowPixel(int x, int y) {
    std::array<std::uint8_t, 4> rgba{};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL counts rows from the bottom: in a window 128 high, y = 0 reads row 127.
    glReadPixels(x, windowHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return {rgba[0], rgba[1], rgba[2]};
  }

  // The picture's pixels near the middle of where each falls, and black outside it.
  void ExpectPictureShown(const char* name) {
    const FittedRectangle fitted = FitKeepingAspect(kPictureWidth, kPictureHeight, windowWidth, windowHeight);
    // The fitted picture keeps its 2:1 shape, so one block size serves both directions. In the 512
    // x 128 window it is 256 wide at x = 128, which makes blocks of 64 and puts the first sample
    // at (160, 32).
    const int block = fitted.width / kPictureWidth;
    for (int row = 0; row < kPictureHeight; ++row)
      for (int column = 0; column < kPictureWidth; ++column) {
        const Rgb8 seen = WindowPixel(fitted.x + column * block + block / 2, fitted.y + row * block + block / 2);
        // The tolerance takes up what a 16-bit frame loses: green 128 has only six bits there and
        // does not come back exactly.
        for (int channel = 0; channel < 3; ++channel)
          EXPECT_NEAR(seen[channel], kPicture[row][column][channel], 12)
              << name << ": picture pixel " << column << "," << row << " channel " << channel;
      }
    const Rgb8 black{0, 0, 0};
    EXPECT_EQ(WindowPixel(0, 0), black) << name << ": the top left corner lies in a bar";
    EXPECT_EQ(WindowPixel(windowWidth - 1, windowHeight - 1), black) << name << ": the bottom right one too";
  }

  bool videoStarted = false;
  SDL_Window* window = nullptr;
  std::unique_ptr<SdlGlContext> gl;
  std::string why;
  int windowWidth = 0, windowHeight = 0;
};

TEST_F(SdlGlContextTest, ShowsTheDevicesFramebufferTopRowUpAndLetterboxed) {
  for (const WindowCase& c : kWindows) {
    if (!OpenWindow(c.width, c.height)) GTEST_SKIP() << why;
    // The top row goes in first and so becomes texture row 0, which GL treats as the bottom. Show
    // therefore has to turn the picture over for it to stand upright.
    std::uint8_t rgba[kPictureHeight][kPictureWidth][4];
    for (int y = 0; y < kPictureHeight; ++y)
      for (int x = 0; x < kPictureWidth; ++x)
        for (int channel = 0; channel < 4; ++channel)
          rgba[y][x][channel] = static_cast<std::uint8_t>(channel < 3 ? kPicture[y][x][channel] : 255);
    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kPictureWidth, kPictureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // The device may leave its scissor on: the bars must still be cleared.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);

    gl->Show(framebuffer, kPictureWidth, kPictureHeight);
    ExpectPictureShown(c.name);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
  }
}

struct FrameFormat {
  const char* name;
  int bitsPerPixel;
  std::uint32_t redMask, greenMask, blueMask;
};

// A frame in memory in the format, rows padded past the picture's width.
std::vector<std::uint8_t> FrameOf(const FrameFormat& format, PixelTarget& frame) {
  const int bytesPerPixel = format.bitsPerPixel / 8;
  frame.width = kPictureWidth;
  frame.height = kPictureHeight;
  // The 8 extra bytes make the pitch differ from the packed row. At 24 bits it is 4 * 3 + 8 = 20
  // bytes, which is not a whole number of pixels.
  frame.pitch = kPictureWidth * bytesPerPixel + 8;
  frame.bitsPerPixel = format.bitsPerPixel;
  frame.redMask = format.redMask;
  frame.greenMask = format.greenMask;
  frame.blueMask = format.blueMask;
  // The filler stays in the padding, so a reader that ignores the pitch shows wrong colours.
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(frame.pitch) * kPictureHeight, 0xAB);
  // The frame only points into this vector. Returning the vector keeps its storage, but the caller
  // must hold it for as long as the frame is used.
  frame.bits = bits.data();
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kPictureWidth; ++x)
      WritePixel(frame, x, y,
                 Rgb{static_cast<std::uint8_t>(kPicture[y][x][0]), static_cast<std::uint8_t>(kPicture[y][x][1]),
                     static_cast<std::uint8_t>(kPicture[y][x][2])});
  return bits;
}

TEST_F(SdlGlContextTest, ShowsFramesFromMemoryAndKeepsTheStatesADeviceSet) {
  const FrameFormat formats[] = {
      {"16-bit 5:6:5", 16, 0xF800, 0x07E0, 0x001F},
      {"32-bit x:8:8:8", 32, 0x00FF0000, 0x0000FF00, 0x000000FF},
      {"32-bit x:8:8:8 blue first", 32, 0x000000FF, 0x0000FF00, 0x00FF0000},
      {"24-bit", 24, 0, 0, 0},
  };
  for (const WindowCase& window : kWindows) {
    if (!OpenWindow(window.width, window.height)) GTEST_SKIP() << why;
    GLuint deviceTexture = 0;
    glGenTextures(1, &deviceTexture);
    glBindTexture(GL_TEXTURE_2D, deviceTexture);
    // These states differ from GL's defaults, so ShowPixels cannot pass by resetting them to
    // defaults; it has to put back what it found.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    for (const FrameFormat& format : formats) {
      const std::string name = std::string(window.name) + ", " + format.name;
      PixelTarget frame;
      const std::vector<std::uint8_t> bits = FrameOf(format, frame);
      gl->ShowPixels(frame);
      ExpectPictureShown(name.c_str());

      // Starting rowLength at -1 makes sure that the 0 expected below was really read from GL.
      GLint texture = 0, alignment = 0, rowLength = -1;
      GLfloat clearColour[4];
      glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
      glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
      glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
      glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
      EXPECT_EQ(texture, static_cast<GLint>(deviceTexture)) << name;
      EXPECT_EQ(alignment, 1) << name;
      EXPECT_EQ(rowLength, 0) << name;
      EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST)) << name;
      EXPECT_FLOAT_EQ(clearColour[2], 0.75f) << name;
    }
    glDeleteTextures(1, &deviceTexture);
  }
}

}  // namespace
