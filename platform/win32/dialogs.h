#pragma once
// Modal dialogs made from the module's RT_DIALOG templates.
//
// A template is text: a first line DIALOG "caption" width height "font" points, then one line
// per control in tab order: KIND id "text" x y width height [HIDDEN] [DISABLED] [SUNKEN], with
// KIND one of COMBOBOX CHECKBOX PUSHBUTTON DEFPUSHBUTTON GROUPBOX LABEL PICTURE LISTBOX, id -1
// for none, and for a PICTURE the text "#n" naming bitmap resource n. Sizes are dialog units.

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

// For hosts running a dialog's modal loop.
struct DialogLayout {
  std::string caption;
  int width = 0, height = 0;  // dialog units
  std::string font;
  int points = 0;
};
bool DialogEnded(HWND dialog);
const DialogLayout* GetDialogLayout(HWND dialog);
