#pragma once
// An OpenGL ES 3 context the host offers the hardware device: made on the host's window, on the
// page's canvas, or without any display at all. The device draws into framebuffers of its own and
// hands the host a finished frame to show.

#include <string>

class GpuContext {
 public:
  virtual ~GpuContext() = default;

  // Makes the context current on the calling thread; false when it cannot be (it was lost).
  virtual bool MakeCurrent() = 0;
  // Shows framebuffer's colour (width × height, the picture's top row at the framebuffer's row 0)
  // on the host's screen with its aspect kept. False when the host has no screen of its own, so
  // that the frame goes to it through memory.
  virtual bool ShowFramebuffer(unsigned framebuffer, int width, int height) = 0;
  // Whether the context was taken away (a browser may do so) and drawing is lost until it is
  // made again.
  virtual bool Lost() { return false; }
  // Makes a lost context again; true when it can be drawn with once more.
  virtual bool Remake() { return !Lost(); }
};
