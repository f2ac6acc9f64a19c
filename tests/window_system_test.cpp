/*
 * Drives the Win32 message functions against a headless host and checks the order of messages,
 * timers, painting, focus and key state. Tests post or send messages, then either take them from
 * the queue themselves or look in the fixture's received list for what reached the window. Time is
 * virtual: Sleep, empty polls and a waiting GetMessageA move it, so the expected times are exact
 * and no test really waits.
 */
#include "platform/win32/window_system.h"

#include <gtest/gtest.h>

#include "platform/win32/clock.h"
#include "platform/win32/resources.h"
#include "support/window_fixture.h"

namespace {

using MessageQueue = WindowFixture;

// Takes messages until the queue is empty, returning their kinds.
std::vector<UINT> Drain() {
  // The poll that finds nothing ends the loop and also moves the virtual clock one idle step, so
  // draining costs a little time.
  std::vector<UINT> taken;
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) taken.push_back(message.message);
  return taken;
}

TEST_F(MessageQueue, PostedMessagesComeFirstThenQuit) {
  HWND window = MakeWindow();
  // Quit is requested before both posts yet must come out after them, so it cannot simply be
  // queued in order of arrival.
  PostQuitMessage(7);
  PostMessageA(window, WM_COMMAND, 1, 0);
  PostMessageA(window, WM_COMMAND, 2, 0);

  MSG message;
  ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
  EXPECT_EQ(message.wParam, 1u);
  ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
  EXPECT_EQ(message.wParam, 2u);
  // GetMessageA returns zero for WM_QUIT but still fills in the message, with the exit code 7 in
  // wParam.
  EXPECT_FALSE(GetMessageA(&message, nullptr, 0, 0));
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 7u);
  EXPECT_TRUE(Drain().empty());
}

TEST_F(MessageQueue, PeekingWithoutRemovingLeavesTheMessage) {
  HWND window = MakeWindow();
  PostMessageA(window, WM_COMMAND, 5, 0);
  MSG message;
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.wParam, 5u);
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueue, AnEmptyPollMovesTheVirtualClockAStep) {
  MSG message;
  const std::uint64_t before = host.Microseconds();
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  // Without this step a loop that polls until some later time would spin for ever, since nothing
  // else moves the clock.
  EXPECT_EQ(host.Microseconds() - before, HeadlessHost::kIdleStepMicroseconds);
  Sleep(250);
  EXPECT_EQ(host.Microseconds() - before, HeadlessHost::kIdleStepMicroseconds + 250000);
  // The idle step before the Sleep does not show here, nor in the counter below: both come out at
  // 250 whole milliseconds.
  EXPECT_EQ(timeGetTime(), 250u);
  LARGE_INTEGER frequency, counter;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  ASSERT_TRUE(QueryPerformanceCounter(&counter));
  EXPECT_EQ(counter.QuadPart * 1000 / frequency.QuadPart, 250);
}

TEST_F(MessageQueue, TimersFireOnlyWhenTheQueueIsOtherwiseEmpty) {
  HWND window = MakeWindow();
  ASSERT_EQ(SetTimer(window, 1, 100, nullptr), 1u);
  // One millisecond short of the interval. The Sleep(1) further down brings the total to 100, and
  // the timer is due.
  Sleep(99);
  EXPECT_TRUE(Drain().empty());

  Sleep(1);
  PostMessageA(window, WM_COMMAND, 0, 0);
  // The command was posted after the timer fell due, yet it comes first.
  EXPECT_EQ(Drain(), (std::vector<UINT>{WM_COMMAND, WM_TIMER}));
}

TEST_F(MessageQueue, ALateTimerGivesOneMessageNotABacklog) {
  HWND window = MakeWindow();
  SetTimer(window, 1, 100, nullptr);
  SetTimer(window, 2, 100, nullptr);
  Sleep(1000);  // ten intervals pass while nobody looks
  MSG message;
  std::vector<UINT_PTR> ids;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) ids.push_back(message.wParam);
  // A timer has at most one message waiting, so two timers ten intervals late give two messages,
  // not twenty.
  EXPECT_EQ(ids, (std::vector<UINT_PTR>{1, 2}));
}

TEST_F(MessageQueue, GetMessageWaitsForTheNextTimer) {
  HWND window = MakeWindow();
  SetTimer(window, 9, 100, nullptr);
  MSG message;
  for (int tick = 1; tick <= 3; ++tick) {
    // With nothing queued, the call moves the clock to the next due time: 100, 200, then 300.
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, WM_TIMER);
    EXPECT_EQ(message.wParam, 9u);
    EXPECT_EQ(timeGetTime(), 100u * tick);
  }
}

TEST_F(MessageQueue, DestroyingAWindowEndsItsTimersAndMessages) {
  HWND window = MakeWindow();
  SetTimer(window, 1, 100, nullptr);
  PostMessageA(window, WM_COMMAND, 0, 0);
  // Sending goes straight to the window and overtakes the posted WM_COMMAND, which is dropped with
  // the window and so is missing from the received list.
  SendMessageA(window, WM_CLOSE, 0, 0);  // the default handling destroys it
  EXPECT_EQ(MessagesReceived(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
  EXPECT_FALSE(IsWindow(window));
  Sleep(500);
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
}

TEST_F(MessageQueue, ShownWindowsArePaintedUntilTheyHandlePaint) {
  HWND window = MakeWindow();
  EXPECT_TRUE(Drain().empty());  // hidden: nothing to paint
  ShowWindow(window, SW_SHOW);
  MSG message;
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_PAINT);
  // Taking WM_PAINT off the queue does not end the need to paint; handling it does. Without this
  // dispatch the drain would find it again.
  DispatchMessageA(&message);
  EXPECT_TRUE(Drain().empty());
}

TEST_F(MessageQueue, MinimisingAndRestoringReportTheSize) {
  HWND window = MakeWindow();
  ShowWindow(window, SW_SHOW);
  ShowWindow(window, SW_MINIMIZE);
  ShowWindow(window, SW_RESTORE);
  ASSERT_EQ(MessagesReceived(), (std::vector<UINT>{WM_SIZE, WM_SIZE}));
  EXPECT_EQ(received[0].wParam, SIZE_MINIMIZED);
  EXPECT_EQ(received[1].wParam, SIZE_RESTORED);
  // The height is in the high word and the width in the low one, for a client area of 640 by 480.
  EXPECT_EQ(received[1].lParam, (480 << 16) | 640);
}

TEST_F(MessageQueue, AcceleratorsTurnKeysIntoTheCloseCommand) {
  HWND window = MakeWindow();
  const HACCEL table = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(113));
  ASSERT_NE(table, nullptr);
  struct Case {
    UINT message;
    WPARAM key;
    LPARAM flags;
    bool handled;
  };
  const Case cases[] = {
      {WM_KEYDOWN, VK_ESCAPE, 0, true},
      {WM_SYSKEYDOWN, 'X', KF_ALTDOWN_FLAG, true},
      {WM_KEYDOWN, 'X', 0, false},               // X alone is not a command
      {WM_SYSKEYDOWN, VK_ESCAPE, KF_ALTDOWN_FLAG, false},  // nor Alt+Escape
      {WM_KEYUP, VK_ESCAPE, 0, false},
  };
  for (const Case& c : cases) {
    received.clear();
    MSG message{window, c.message, c.key, c.flags, 0, {0, 0}};
    // The command is sent, not posted, so it is in the received list without the queue being
    // drained.
    EXPECT_EQ(TranslateAcceleratorA(window, table, &message) != 0, c.handled) << c.key;
    if (c.handled) {
      ASSERT_EQ(MessagesReceived(), std::vector<UINT>{WM_COMMAND});
      EXPECT_EQ(LOWORD(received[0].wParam), 40006);
    } else {
      EXPECT_TRUE(received.empty());
    }
  }
}

TEST_F(MessageQueue, TheFocusTellsTheWindowItLeavesAndTheOneItReaches) {
  HWND first = MakeWindow();
  HWND second = MakeWindow();
  SetFocus(first);
  received.clear();
  EXPECT_EQ(SetFocus(second), first);
  ASSERT_EQ(MessagesReceived(), (std::vector<UINT>{WM_KILLFOCUS, WM_SETFOCUS}));
  EXPECT_EQ(received[0].window, first);
  // Both messages carry the other window in wParam: the one gaining the focus here, the one that
  // lost it below.
  EXPECT_EQ(received[0].wParam, reinterpret_cast<WPARAM>(second));
  EXPECT_EQ(received[1].window, second);
  EXPECT_EQ(received[1].wParam, reinterpret_cast<WPARAM>(first));
  DestroyWindow(second);
  // The focus does not fall back to the first window.
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(MessageQueue, KeyStateFollowsTheKeyMessagesTaken) {
  HWND window = MakeWindow();
  PostMessageA(window, WM_KEYDOWN, VK_SHIFT, 1);
  // The sign of the result tells whether the key is down: negative means down.
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);  // posted, not yet taken
  Drain();
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  PostMessageA(window, WM_KEYUP, VK_SHIFT, 1);
  Drain();
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

}  // namespace
