#pragma once
// Answers the program's setup dialog from the command line, by driving its controls the way a
// person's clicks would, then pressing OK.

#include "platform/host/host_options.h"
#include "platform/win32/window_system.h"

void AnswerSetupDialog(HWND dialog, const HostOptions& options);
