#include "platform/host/web_gpu_context.h"

#include <emscripten/em_js.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

#include "platform/gles/egl_context.h"
#include "platform/gles/gl_api.h"

namespace {

constexpr const char* kCanvas = "#screen-gl";

}  // namespace

// The frame (of that demo time) is on the canvas: the page shows it in place of the 2D one.
EM_JS(void, velmora_web_gl_frame, (int width, int height, double seconds), {
  velmoraPage.glFrame(width, height, seconds);
});
// The context is gone for good: the page goes on with the software device.
EM_JS(void, velmora_web_gl_gone, (), { velmoraPage.glGone(); });

// A page has no display-less contexts: its GL is the canvas's.
std::unique_ptr<GpuContext> CreateSurfacelessContext(std::string* why) {
  if (why) *why = "a web page draws with GL on its canvas only";
  return nullptr;
}

std::unique_ptr<WebGpuContext> WebGpuContext::Create(bool keepFrames, std::function<double()> frameSeconds,
                                                     std::string* why) {
  std::unique_ptr<WebGpuContext> made(new WebGpuContext(keepFrames, std::move(frameSeconds)));
  if (!made->Make(why)) return nullptr;
  return made;
}

WebGpuContext::~WebGpuContext() {
  if (context > 0) emscripten_webgl_destroy_context(context);
}

bool WebGpuContext::Make(std::string* why) {
  EmscriptenWebGLContextAttributes wanted;
  emscripten_webgl_init_context_attributes(&wanted);
  wanted.majorVersion = 2;
  wanted.minorVersion = 0;
  // The device draws into framebuffers of its own, multisampled where it is asked to: the
  // canvas's needs colour only.
  wanted.alpha = false;
  wanted.depth = false;
  wanted.stencil = false;
  wanted.antialias = false;
  // A held shot stays on the canvas to be read after the browser has shown it; otherwise the
  // browser may take the drawing buffer for the next frame, saving a copy of each.
  wanted.preserveDrawingBuffer = keepFrames;
  wanted.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  context = emscripten_webgl_create_context(kCanvas, &wanted);
  if (context <= 0) {
    context = 0;
    if (why) *why = "the browser offers no WebGL 2";
    return false;
  }
  if (emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
    emscripten_webgl_destroy_context(context);
    context = 0;
    if (why) *why = "the page's WebGL 2 context cannot be made current";
    return false;
  }
  ListenForLoss();
  return true;
}

void WebGpuContext::ListenForLoss() {
  // Returning true prevents the event's default, without which the browser never gives the
  // context back.
  emscripten_set_webglcontextlost_callback(kCanvas, this, false, [](int, const void*, void* self) -> EM_BOOL {
    auto* gpu = static_cast<WebGpuContext*>(self);
    gpu->taken = gpu->remakeNeeded = true;
    gpu->lossTold = false;
    return true;
  });
  emscripten_set_webglcontextrestored_callback(kCanvas, this, false, [](int, const void*, void* self) -> EM_BOOL {
    static_cast<WebGpuContext*>(self)->taken = false;
    return true;
  });
}

bool WebGpuContext::MakeCurrent() {
  if (remakeNeeded || context <= 0) return false;
  if (emscripten_webgl_get_current_context() == context) return true;
  return emscripten_webgl_make_context_current(context) == EMSCRIPTEN_RESULT_SUCCESS;
}

bool WebGpuContext::Lost() {
  if (!remakeNeeded) return false;
  if (taken || !lossTold) {
    lossTold = true;
    return true;
  }
  return false;
}

bool WebGpuContext::Remake() {
  if (!remakeNeeded) return context > 0;
  if (taken) return false;
  // The old handle's objects died with the loss; a new handle on the same canvas starts clean.
  // Destroying it drops the canvas's event handlers too, which Make sets again.
  if (context > 0) emscripten_webgl_destroy_context(context);
  context = 0;
  remakeNeeded = false;
  if (!Make(nullptr)) {
    velmora_web_gl_gone();
    return false;
  }
  return true;
}

bool WebGpuContext::ShowFramebuffer(unsigned framebuffer, int width, int height) {
  // Before the start the canvas keeps the loading screen; the frame needs no trip through memory.
  const double seconds = frameSeconds();
  if (seconds < 0) return true;
  int canvasWidth = 0, canvasHeight = 0;
  emscripten_get_canvas_element_size(kCanvas, &canvasWidth, &canvasHeight);
  if (canvasWidth != width || canvasHeight != height) emscripten_set_canvas_element_size(kCanvas, width, height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  // The canvas's rows count from the bottom: its top row takes the framebuffer's row 0. The
  // canvas is the frame's size; the page scales it with its aspect kept, as it does the 2D one.
  glBlitFramebuffer(0, 0, width, height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  velmora_web_gl_frame(width, height, seconds);
  return true;
}
