#pragma once
// An OpenGL ES 3 context without a display or window, through EGL: Mesa's surfaceless platform,
// which draws on the machine's GPU through its render node or, without one, on the processor.

#include <memory>
#include <string>

#include "platform/gles/gpu_context.h"

// Null, with the reason in why, when no such context can be made here.
std::unique_ptr<GpuContext> CreateSurfacelessContext(std::string* why);
