#pragma once
// Modal dialogs made from the module's RT_DIALOG templates.
//
// A template is text: a first line DIALOG "caption" width height "font" points, then one line
// per control in tab order: KIND id "text" x y width height [HIDDEN] [DISABLED] [SUNKEN] [NOTAB],
// with KIND one of COMBOBOX CHECKBOX PUSHBUTTON DEFPUSHBUTTON GROUPBOX LABEL PICTURE LISTBOX, id
// -1 for none, and for a PICTURE the text "#n" naming bitmap resource n. Sizes are dialog units.
// Lists, buttons and check boxes are tab stops unless NOTAB; '&' in a text underlines the next
// letter, which with Alt acts on the control.

#include <string>

#include "platform/win32/controls.h"
#include "platform/win32/window_system.h"

using INT_PTR = std::intptr_t;
using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

INT_PTR DialogBoxParamA(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC procedure,
                        LPARAM parameter);
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);

// The dialog's keys, for a key message (WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_CHAR) meant for
// the dialog or one of its controls: Tab and Shift+Tab move the focus through the tab stops
// that are shown and enabled, in template order; Enter presses the focused push button, or else
// the default one; Escape is Cancel; Alt with an underlined letter (or the letter alone, where
// the focused control takes no letters) acts on its control; arrows move between buttons. The
// rest go to the focused control: Space clicks a button, arrows change a list's selection, F4
// and Alt+Down open it. Other messages are dispatched. FALSE when the message is not the dialog's.
BOOL IsDialogMessageA(HWND dialog, MSG* message);
// The usable tab stop after control (before it when previous), round the end; from the start
// (or the end) when control is none of the dialog's.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);

// For hosts running a dialog's modal loop.
struct DialogLayout {
  std::string caption;
  int width = 0, height = 0;  // dialog units
  std::string font;
  int points = 0;
};
bool DialogEnded(HWND dialog);
const DialogLayout* GetDialogLayout(HWND dialog);
// The button Enter would press now (drawn as the default one), or null.
HWND DialogEnterButton(HWND dialog);
