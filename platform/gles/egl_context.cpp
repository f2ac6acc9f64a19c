/*
 * Makes an OpenGL ES 3 context that is current with no window or surface bound.
 * CreateSurfacelessContext checks EGL's abilities step by step; a failure undoes what was set up
 * so far and gives null with a reason. The object it returns owns the context and the initialised
 * display and ends both when destroyed. The context is already current on the calling thread, and
 * MakeCurrent brings it back after another was used.
 */
#include "platform/gles/egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

namespace {

bool HasExtension(const char* extensions, const char* name) {
  if (!extensions) return false;
  const std::size_t length = std::strlen(name);
  // Accepts whole names only, bounded by spaces or the ends of the list: "EGL_KHR_image" is not
  // found in "EGL_KHR_image_base". After a partial hit the search goes on behind it.
  for (const char* at = extensions; (at = std::strstr(at, name)) != nullptr; at += length)
    if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
  return false;
}

class SurfacelessContext final : public GpuContext {
 public:
  SurfacelessContext(EGLDisplay display, EGLContext context) : display(display), context(context) {}
  ~SurfacelessContext() override {
    // Unbound first, because EGL puts off destroying a context while it is still current.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglTerminate(display);
  }

  bool MakeCurrent() override {
    if (eglGetCurrentContext() == context) return true;
    return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE;
  }
  bool ShowFramebuffer(unsigned, int, int) override { return false; }

 private:
  EGLDisplay display;
  EGLContext context;
};

}  // namespace

std::unique_ptr<GpuContext> CreateSurfacelessContext(std::string* why) {
  auto fail = [why](const char* reason) {
    if (why) *why = reason;
    return std::unique_ptr<GpuContext>();
  };
  // Asked without a display, EGL lists its client extensions, or gives null if it does not support
  // the query; HasExtension takes null as none.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
    return fail("EGL offers no display-less platform (EGL_MESA_platform_surfaceless)");
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return fail("EGL cannot open a platform display");
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) return fail("EGL has no display-less display");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) return fail("EGL could not be initialised without a display");
  // From here on the display is initialised, so each failure has to terminate it as well.
  auto failTerminating = [&](const char* reason) {
    eglTerminate(display);
    return fail(reason);
  };
  if (!HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context"))
    return failTerminating("EGL cannot draw without a surface (EGL_KHR_surfaceless_context)");
  // Selects the API that eglCreateContext makes a context for, so it must come before that call.
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return failTerminating("EGL offers no OpenGL ES");
  // The surface type of 0 lifts EGL's default demand for a config that can draw to windows.
  const EGLint configWanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configCount = 0;
  // A config is optional for a surfaceless context; take one where EGL lists any.
  if (!eglChooseConfig(display, configWanted, &config, 1, &configCount) || configCount == 0) config = EGL_NO_CONFIG_KHR;
  const EGLint contextWanted[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextWanted);
  if (context == EGL_NO_CONTEXT) return failTerminating("EGL could not make an OpenGL ES 3 context");
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    eglDestroyContext(display, context);
    return failTerminating("EGL could not make its OpenGL ES 3 context current");
  }
  return std::make_unique<SurfacelessContext>(display, context);
}
