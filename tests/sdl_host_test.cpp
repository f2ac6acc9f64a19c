#include "platform/host/sdl_host.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/gles/gl_api.h"
#include "platform/gles/gpu_context.h"
#include "support/window_fixture.h"

namespace {

class SdlHostWindow : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // The offscreen driver needs no display and keeps what was drawn after a swap.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  }

  static std::array<int, 3> PixelAt(int x, int y) {
    std::array<std::uint8_t, 4> rgba{};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return {rgba[0], rgba[1], rgba[2]};
  }
};

// The program asks for the context before it shows its window: the window the context was made on
// is the one shown, and both kinds of frame reach it.
TEST_F(SdlHostWindow, ShowsTheWindowItsContextWasMadeOn) {
  SdlHost sdl;
  if (!sdl.Start()) GTEST_SKIP() << "no SDL video here: " << SDL_GetError();
  GpuContext* gpu = sdl.Gpu();
  if (!gpu) GTEST_SKIP() << "no OpenGL ES 3 context here";
  EXPECT_EQ(sdl.Gpu(), gpu);
  SDL_Window* made = SDL_GL_GetCurrentWindow();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(SDL_GetWindowFlags(made) & SDL_WINDOW_HIDDEN) << "shown before the program shows its window";

  sdl.WindowShown(MakeWindow(), "Velmora", 320, 240, true);
  EXPECT_STREQ(SDL_GetWindowTitle(made), "Velmora");
  int width = 0, height = 0;
  SDL_GetWindowSize(made, &width, &height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);
  EXPECT_TRUE(SDL_GetWindowFlags(made) & SDL_WINDOW_SHOWN);
  EXPECT_EQ(SDL_GetWindowFromID(SDL_GetWindowID(made) + 1), nullptr) << "a second window was made";

  // A frame from memory, all green.
  std::vector<std::uint32_t> green(32 * 24, 0x0000FF00);
  PixelTarget frame;
  frame.bits = reinterpret_cast<std::uint8_t*>(green.data());
  frame.width = 32;
  frame.height = 24;
  frame.pitch = 32 * 4;
  frame.bitsPerPixel = 32;
  frame.redMask = 0x00FF0000;
  frame.greenMask = 0x0000FF00;
  frame.blueMask = 0x000000FF;
  sdl.PresentFrame(frame, 0, 0);
  ASSERT_TRUE(gpu->MakeCurrent());
  EXPECT_EQ(PixelAt(160, 120), (std::array<int, 3>{0, 255, 0}));

  // The device's framebuffer, all red.
  GLuint texture = 0, framebuffer = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 24, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_TRUE(gpu->ShowFramebuffer(framebuffer, 32, 24));
  EXPECT_EQ(PixelAt(160, 120), (std::array<int, 3>{255, 0, 0}));
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &texture);
}

}  // namespace
