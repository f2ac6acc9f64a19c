/*
 * Shows pictures in an SDL window through OpenGL ES 3. A frame in memory enters at ShowPixels,
 * which uploads it into a texture kept from frame to frame and hands that texture's framebuffer to
 * Show; a picture already in a framebuffer enters at Show itself. Show blits into the rectangle
 * that FitKeepingAspect works out and swaps. Neither makes the context current, so MakeCurrent has
 * to succeed first. RequestAttributes comes before the window is created, and Create after.
 */
#include "platform/host/sdl_gpu_context.h"

#include <cstring>

#include "platform/gles/gl_api.h"
#include "platform/host/frame_pixels.h"

FittedRectangle FitKeepingAspect(int width, int height, int outputWidth, int outputHeight) {
  if (width <= 0 || height <= 0 || outputWidth <= 0 || outputHeight <= 0) return FittedRectangle{0, 0, 0, 0};
  FittedRectangle fitted;
  // Compared in whole numbers, so that a frame of the window's own aspect fills it exactly.
  if (static_cast<long long>(outputWidth) * height <= static_cast<long long>(outputHeight) * width) {
    fitted.width = outputWidth;
    // The output's width is the limit here: 640 × 480 in 1080 × 1920 becomes 1080 × 810 at y =
    // 555. Rounding down can leave a very flat picture with a height of 0, which Show does not
    // draw.
    fitted.height = static_cast<int>(static_cast<long long>(height) * outputWidth / width);
  } else {
    fitted.width = static_cast<int>(static_cast<long long>(width) * outputHeight / height);
    fitted.height = outputHeight;
  }
  fitted.x = (outputWidth - fitted.width) / 2;
  fitted.y = (outputHeight - fitted.height) / 2;
  return fitted;
}

// SDL applies these settings to windows and contexts created later, so they must be set, with
// video initialised, before SDL_CreateWindow.
Uint32 SdlGlContext::RequestAttributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The device draws into framebuffers of its own: the window's needs colour only.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  return SDL_WINDOW_OPENGL;
}

std::unique_ptr<SdlGlContext> SdlGlContext::Create(SDL_Window* window, std::string* why) {
  auto fail = [why](const std::string& reason) {
    if (why) *why = reason;
    return std::unique_ptr<SdlGlContext>();
  };
  if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) return fail("the window cannot draw with OpenGL");
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) return fail(std::string("no OpenGL ES 3 context: ") + SDL_GetError());
  const bool current = SDL_GL_MakeCurrent(window, context) == 0;
  const auto* version = current ? reinterpret_cast<const char*>(glGetString(GL_VERSION)) : nullptr;
  // The attributes are only a request, so the result is checked: "OpenGL ES 3.2" matches in its
  // first 11 characters, while "OpenGL ES 2.0" does not.
  if (!version || std::strncmp(version, "OpenGL ES 3", 11) != 0) {
    SDL_GL_DeleteContext(context);
    return fail("the window's context is not OpenGL ES 3");
  }
  bool vsync = SDL_GL_SetSwapInterval(1) == 0;
  if (!vsync) SDL_GL_SetSwapInterval(0);
  return std::unique_ptr<SdlGlContext>(new SdlGlContext(window, context, vsync));
}

// Deleting GL names needs this context current; name 0 is ignored, so it does not matter if no
// frame texture was made. The window must still exist here.
SdlGlContext::~SdlGlContext() {
  if (MakeCurrent()) {
    glDeleteFramebuffers(1, &frameFramebuffer);
    glDeleteTextures(1, &frameTexture);
  }
  SDL_GL_MakeCurrent(window, nullptr);
  SDL_GL_DeleteContext(context);
}

bool SdlGlContext::MakeCurrent() {
  // The dialogs' renderers make contexts of their own current on this thread.
  if (SDL_GL_GetCurrentContext() == context && SDL_GL_GetCurrentWindow() == window) return true;
  return SDL_GL_MakeCurrent(window, context) == 0;
}

void SdlGlContext::Show(unsigned framebuffer, int width, int height) {
  int outputWidth = 0, outputHeight = 0;
  SDL_GL_GetDrawableSize(window, &outputWidth, &outputHeight);
  const FittedRectangle fitted = FitKeepingAspect(width, height, outputWidth, outputHeight);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // A scissor left on would clip both the clear and the blit.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  if (fitted.width > 0 && fitted.height > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // The window's rows count from the bottom: its top row takes the framebuffer's row 0.
    const int bottom = outputHeight - fitted.y - fitted.height;
    // Giving the higher row first turns the picture over: with 1080 × 810 at y = 555 in 1080 ×
    // 1920, bottom is 555 and row 0 lands at the top edge, 1365.
    glBlitFramebuffer(0, 0, width, height, fitted.x, bottom + fitted.height, fitted.x + fitted.width, bottom,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
  }
  SDL_GL_SwapWindow(window);
}

// Storage is made anew only when size or format changes. The type is not compared because
// ShowPixels pairs each format with one type. No unpack buffer may be bound, or the null pointer
// given to glTexImage2D would mean offset 0 in it.
void SdlGlContext::EnsureFrameTexture(int width, int height, unsigned format, unsigned type) {
  if (frameTexture && width == frameWidth && height == frameHeight && format == frameFormat) return;
  if (!frameTexture) {
    glGenTextures(1, &frameTexture);
    glGenFramebuffers(1, &frameFramebuffer);
  }
  glBindTexture(GL_TEXTURE_2D, frameTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  const GLint internalFormat = format == GL_RGB ? GL_RGB565 : GL_RGBA8;
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, nullptr);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFramebuffer);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameTexture, 0);
  frameWidth = width;
  frameHeight = height;
  frameFormat = format;
}

void SdlGlContext::ShowPixels(const PixelTarget& frame) {
  if (!frame.bits || frame.width <= 0 || frame.height <= 0) return;
  GLint texture = 0, readFramebuffer = 0, drawFramebuffer = 0, unpackBuffer = 0, alignment = 4, rowLength = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
  glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  GLfloat clearColour[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);

  // GL counts row length in pixels, so 565 rows upload straight from the frame only if the pitch
  // is a positive, even number of bytes: 1280 bytes are 640 pixels. Other frames are converted to
  // RGBA.
  const bool is565 = frame_pixels::IsRgb565(frame) && frame.pitch > 0 && frame.pitch % 2 == 0;
  const void* pixels = frame.bits;
  GLenum format = GL_RGB, type = GL_UNSIGNED_SHORT_5_6_5;
  if (is565) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(frame.pitch / 2));
  } else {
    converted.resize(static_cast<std::size_t>(frame.width) * frame.height);
    frame_pixels::ToRgba(frame, reinterpret_cast<std::uint8_t*>(converted.data()));
    pixels = converted.data();
    format = GL_RGBA;
    type = GL_UNSIGNED_BYTE;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  // With an alignment of 4, rows of 6 bytes would be read 8 bytes apart.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  EnsureFrameTexture(frame.width, frame.height, format, type);
  // EnsureFrameTexture binds nothing when it returns early.
  glBindTexture(GL_TEXTURE_2D, frameTexture);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.width, frame.height, format, type, pixels);
  Show(frameFramebuffer, frame.width, frame.height);

  // Show and the upload changed these, so the caller's values go back; scissoring only ever needs
  // turning on again, as Show turned it off.
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
}
