#pragma once
// The program's start on Linux: reads the host options, starts a host (a real window when a
// display is there, headless otherwise) and runs the program's entry on it. Returns the exit
// code: the program's, 1 when what was asked cannot be written, 2 for a mistake in the options.

#include "platform/win32/win32_types.h"

// The program's own entry, called with the command line it ignores.
using ProgramEntry = int (*)(HINSTANCE instance, HINSTANCE previous, char* commandLine, int show);

int RunHost(int argc, char** argv, ProgramEntry entry);
