#pragma once
// What a headless run will write, checked before the run starts: a mistake in a path or a
// missing encoder is reported at once rather than after minutes of rendering.

#include <string>

#include "platform/host/host_options.h"

// False with a one-line reason when the shots folder or the capture cannot be written.
bool CheckRunOutputs(const HostOptions& options, std::string& error);
