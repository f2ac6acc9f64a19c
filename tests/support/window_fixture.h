/*
 * SetUp installs the host and aims a static log pointer at this fixture's list; the window
 * procedure, a plain callback with no fixture to refer to, writes through that pointer. TearDown
 * destroys the windows while host and log are still in place, then detaches both.
 */
#pragma once
// A fresh headless host and a window class whose windows record every message they get.

#include <gtest/gtest.h>

#include <vector>

#include "platform/host/headless_host.h"
#include "platform/win32/window_system.h"

class WindowFixture : public ::testing::Test {
 protected:
  struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };

  void SetUp() override {
    InstallHost(&host);
    Log() = &received;
    // A window class stays registered for the whole process while SetUp runs for each test, so it
    // is registered once.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA windowClass{};
      windowClass.lpfnWndProc = Record;
      windowClass.lpszClassName = "VelmoraTestWindow";
      RegisterClassA(&windowClass);
      registered = true;
    }
  }

  void TearDown() override {
    for (HWND window : created) DestroyWindow(window);
    // Empties the queue so that leftover messages do not reach the next test.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    Log() = nullptr;
    InstallHost(nullptr);
  }

  HWND MakeWindow() {
    HWND window = CreateWindowExA(0, "VelmoraTestWindow", "test", WS_DLGFRAME, CW_USEDEFAULT, CW_USEDEFAULT, 640,
                                  480, nullptr, nullptr, nullptr, nullptr);
    created.push_back(window);
    // Creating a window already sends it messages; clearing leaves the list to what follows. It
    // also drops what earlier windows received.
    received.clear();
    return window;
  }

  std::vector<UINT> MessagesReceived() const {
    std::vector<UINT> messages;
    for (const Received& r : received) messages.push_back(r.message);
    return messages;
  }

  HeadlessHost host;
  std::vector<Received> received;
  std::vector<HWND> created;

 private:
  static std::vector<Received>*& Log() {
    static std::vector<Received>* log = nullptr;
    return log;
  }

  static LRESULT Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // With no fixture active the message just gets its default handling.
    if (Log()) Log()->push_back(Received{window, message, wParam, lParam});
    return DefWindowProcA(window, message, wParam, lParam);
  }
};
