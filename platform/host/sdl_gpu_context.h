#pragma once
// An OpenGL ES 3 context on an SDL window, and the frames shown through it: a framebuffer of the
// hardware device or a frame in memory, scaled into the window with its aspect kept on black.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/pixel_target.h"

// Where a width × height picture goes in an output, as large as fits with its aspect kept and
// centred (x, y from the output's top left); empty when either has no area.
struct FittedRectangle {
  int x, y, width, height;

  bool operator==(const FittedRectangle&) const = default;
};
FittedRectangle FitKeepingAspect(int width, int height, int outputWidth, int outputHeight);

class SdlGlContext {
 public:
  // The flags for a window that may carry such a context. Call SDL_GL_ResetAttributes once Create
  // has made it, so that windows made afterwards (the dialogs' renderers) get SDL's defaults.
  static Uint32 RequestAttributes();
  // Null, with the reason in why, when the window can have no OpenGL ES 3 context.
  static std::unique_ptr<SdlGlContext> Create(SDL_Window* window, std::string* why);
  ~SdlGlContext();
  SdlGlContext(const SdlGlContext&) = delete;
  SdlGlContext& operator=(const SdlGlContext&) = delete;

  bool MakeCurrent();
  // Whether a swap waits for the display's refresh.
  bool Vsync() const { return vsync; }
  // Shows framebuffer's colour (width × height, the picture's top row at row 0) and swaps.
  void Show(unsigned framebuffer, int width, int height);
  // Shows a frame in memory the same way; the GL states a device may rely on are kept.
  void ShowPixels(const PixelTarget& frame);

 private:
  SdlGlContext(SDL_Window* window, SDL_GLContext context, bool vsync) : window(window), context(context), vsync(vsync) {}
  // Makes the frame texture (and its framebuffer) fit a frame of this size and format.
  void EnsureFrameTexture(int width, int height, unsigned format, unsigned type);

  SDL_Window* window;
  SDL_GLContext context;
  bool vsync;
  unsigned frameTexture = 0, frameFramebuffer = 0;
  int frameWidth = 0, frameHeight = 0;
  unsigned frameFormat = 0;
  std::vector<std::uint32_t> converted;  // frames in formats the GL has no texture for, as RGBA bytes
};
