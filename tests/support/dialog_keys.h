#pragma once
// Keys pressed in a dialog, passed to the dialog manager as the SDL2 host passes them:
// "Tab*3 Shift+Tab Alt+Down Enter 'n'". A name is a key going down and coming up; Shift+K and
// Alt+K hold the modifier around key K; K*n presses it n times; 'c' types the character c.
// Pressing stops when the dialog has ended.

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>
#include <string>

#include "platform/win32/dialogs.h"

namespace dialog_keys {

inline WORD Named(const std::string& name) {
  static const std::map<std::string, WORD> kKeys = {
      {"Tab", VK_TAB},   {"Enter", VK_RETURN}, {"Escape", VK_ESCAPE}, {"Space", VK_SPACE},
      {"Up", VK_UP},     {"Down", VK_DOWN},    {"Left", VK_LEFT},     {"Right", VK_RIGHT},
      {"Home", VK_HOME}, {"End", VK_END},      {"F4", VK_F4},
  };
  if (const auto found = kKeys.find(name); found != kKeys.end()) return found->second;
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
    return static_cast<WORD>(std::toupper(static_cast<unsigned char>(name[0])));
  ADD_FAILURE() << "no key named " << name;
  return 0;
}

inline void Send(HWND dialog, UINT message, WPARAM key, LPARAM lParam = 1) {
  HWND focus = GetFocus();
  MSG sent{};
  sent.hwnd = focus && GetParent(focus) == dialog ? focus : dialog;
  sent.message = message;
  sent.wParam = key;
  sent.lParam = lParam;
  EXPECT_TRUE(IsDialogMessageA(dialog, &sent));
}

inline void Press(HWND dialog, const std::string& key) {
  if (key.size() == 3 && key.front() == '\'' && key.back() == '\'') {
    Send(dialog, WM_CHAR, static_cast<unsigned char>(key[1]));
  } else if (key.rfind("Alt+", 0) == 0) {
    const WORD named = Named(key.substr(4));
    Send(dialog, WM_SYSKEYDOWN, named, KF_ALTDOWN_FLAG | 1);
    Send(dialog, WM_SYSKEYUP, named, KF_ALTDOWN_FLAG | 1);
  } else if (key.rfind("Shift+", 0) == 0) {
    Send(dialog, WM_KEYDOWN, VK_SHIFT);
    Press(dialog, key.substr(6));
    Send(dialog, WM_KEYUP, VK_SHIFT);
  } else {
    const WORD named = Named(key);
    Send(dialog, WM_KEYDOWN, named);
    Send(dialog, WM_KEYUP, named);
  }
}

}  // namespace dialog_keys

inline void PressKeys(HWND dialog, const std::string& keys) {
  std::istringstream words(keys);
  for (std::string word; words >> word;) {
    int times = 1;
    if (const auto star = word.find('*'); star != std::string::npos) {
      times = std::stoi(word.substr(star + 1));
      word.resize(star);
    }
    for (int i = 0; i < times && !DialogEnded(dialog); ++i) dialog_keys::Press(dialog, word);
  }
}

// The id of the focused control, 0 when no control has the focus.
inline int FocusedId(HWND dialog) {
  HWND focus = GetFocus();
  return focus && GetParent(focus) == dialog ? GetDlgCtrlID(focus) : 0;
}
