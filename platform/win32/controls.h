#pragma once
// The standard controls dialogs are made of: buttons and check boxes, combo boxes, list boxes
// and static texts and pictures. Each is a child window whose state its messages read and change.

#include <string>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/window_system.h"

constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT LB_ERR = -1;

constexpr WPARAM BST_UNCHECKED = 0;
constexpr WPARAM BST_CHECKED = 1;

// What a control asks of the dialog's keys (WM_GETDLGCODE): which it takes itself, and what
// kind of control it is to the dialog manager.
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// Notifications, in the high 16 bits of WM_COMMAND's wParam.
constexpr WORD BN_CLICKED = 0;
constexpr WORD CBN_SELENDOK = 9;

enum class ControlKind { PushButton, DefaultPushButton, CheckBox, GroupBox, Label, Picture, ComboBox, ListBox };

struct ControlItem {
  std::string text;
  LPARAM data = 0;
};

struct ControlState {
  ControlKind kind = ControlKind::Label;
  std::vector<ControlItem> items;
  int selection = -1;
  bool checked = false;
  bool sunken = false;
  HBITMAP picture = nullptr;  // owned
  bool dropped = false;  // a combo box's list is open
  int highlight = -1;    // the open list's marked item, chosen by Enter
  bool pushed = false;   // a button held down by Space, clicked when it comes up
};

// Makes a control of the dialog at x, y, width, height (dialog units).
HWND CreateControl(HWND dialog, ControlKind kind, int id, const char* text, int x, int y, int width, int height,
                   DWORD style);
ControlState* GetControlState(HWND control);

// What a person's click does: the state changes and the dialog is told, as with a mouse.
// Keys pressed on a focused control come to the same calls, so the dialog sees no difference.
void ClickControl(HWND control);
// Selects the item and closes the combo box's list.
void ChooseComboItem(HWND control, int index);
// Opens the combo box's list with its selection marked, or closes it choosing nothing.
void DropComboList(HWND control, bool drop);
