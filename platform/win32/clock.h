#pragma once
// Time from the host's clock.

#include "platform/win32/win32_types.h"

// Milliseconds since the host started, wrapping at 2^32.
DWORD timeGetTime();
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
void Sleep(DWORD milliseconds);
