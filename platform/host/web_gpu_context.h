#pragma once
// The hardware device's context in the page: WebGL 2 (emscripten's OpenGL ES 3) on a canvas of its
// own, since a canvas holds only one kind of context and the software device's frames go to the
// 2D one. The page shows whichever canvas the device in use last drew to.
//
// The browser may take the context away (webglcontextlost) and give it back later
// (webglcontextrestored); emscripten's context is then made again on the same canvas, with no
// object of the old one left. A context that cannot be made again sends the page to the software
// device for good.

#include <functional>
#include <memory>
#include <string>

#include "platform/gles/gpu_context.h"

class WebGpuContext final : public GpuContext {
 public:
  // Null, with the reason in why, where the browser offers no WebGL 2. keepFrames: the canvas keeps
  // each frame after the browser has shown it, to be read back (a shot run). frameSeconds: the
  // demo time of the frame being shown, or a negative one while frames are drawn and not shown
  // (before the start).
  static std::unique_ptr<WebGpuContext> Create(bool keepFrames, std::function<double()> frameSeconds,
                                               std::string* why);
  ~WebGpuContext() override;

  bool MakeCurrent() override;
  bool ShowFramebuffer(unsigned framebuffer, int width, int height) override;
  bool Lost() override;
  bool Remake() override;

 private:
  WebGpuContext(bool keepFrames, std::function<double()> frameSeconds)
      : keepFrames(keepFrames), frameSeconds(std::move(frameSeconds)) {}
  bool Make(std::string* why);
  void ListenForLoss();

  bool keepFrames;
  std::function<double()> frameSeconds;
  int context = 0;  // emscripten's handle
  // Set from the page's events, which come while the program gives the browser its turn.
  bool taken = false;         // between webglcontextlost and webglcontextrestored
  bool remakeNeeded = false;  // from webglcontextlost until the context is made again
  // Lost() answers true at least once for each loss, even one already restored when it is asked.
  bool lossTold = false;
};
