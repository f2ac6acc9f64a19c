/*
 * Answers the Win32 time calls from the host's microsecond clock.
 */
#include "platform/win32/clock.h"

#include "platform/host/host.h"

namespace {

// QueryPerformanceCounter returns the host's microseconds unscaled, so this value and that method
// must change together.
constexpr LONGLONG kCounterFrequency = 1000000;  // the host clock counts microseconds

}  // namespace

DWORD timeGetTime() { return static_cast<DWORD>(CurrentHost().Microseconds() / 1000); }

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  frequency->QuadPart = kCounterFrequency;
  return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
  counter->QuadPart = static_cast<LONGLONG>(CurrentHost().Microseconds());
  return TRUE;
}

void Sleep(DWORD milliseconds) { CurrentHost().Sleep(milliseconds); }
