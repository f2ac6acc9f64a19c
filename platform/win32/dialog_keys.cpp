/*
 * Gives dialogs their keyboard handling. IsDialogMessageA takes the messages of a dialog and its
 * direct children, and asks the focused control through WM_GETDLGCODE which keys it wants for
 * itself. The remaining keys move the focus with GetNextDlgTabItem, press a button through
 * ClickControl, or pick a control by its underlined letter. Searches follow the order in which
 * ChildWindows lists the controls.
 */
#include <cctype>

#include "platform/win32/dialogs.h"
#include "platform/win32/window_internals.h"

namespace {

bool Usable(HWND control) { return IsWindowVisible(control) && IsWindowEnabled(control); }

bool IsPushButton(HWND control) {
  const ControlState* state = GetControlState(control);
  return state && (state->kind == ControlKind::PushButton || state->kind == ControlKind::DefaultPushButton);
}

HWND FocusedControl(HWND dialog) {
  HWND focus = GetFocus();
  // A focus outside this dialog counts as none, so its keys are not sent to another window's
  // control.
  return focus && GetParent(focus) == dialog ? focus : nullptr;
}

// The letter after a single '&' in a control's text, in lower case; 0 for none.
int Mnemonic(const char* text) {
  for (const char* c = text; *c; ++c) {
    if (*c != '&') continue;
    // A doubled '&' is a literal one and is skipped whole: "Save && E&xit" gives 'x'.
    if (c[1] == '&') {
      ++c;
      continue;
    }
    return std::tolower(static_cast<unsigned char>(c[1]));
  }
  return 0;
}

// The first usable control after the focus (round the end) whose underlined letter it is:
// a button or check box is focused and clicked, a label hands the focus to the tab stop after it.
bool ActOnMnemonic(HWND dialog, int letter) {
  letter = std::tolower(letter);
  // Zero has to stop here, since Mnemonic returns 0 for a control without a letter and would match
  // it.
  if (!letter) return false;
  const std::vector<HWND> controls = ChildWindows(dialog);
  const auto count = controls.size();
  // Starting just after the focus lets a repeated letter move among controls that share it; the
  // focused control is tried last.
  size_t start = 0;
  for (size_t i = 0; i < count; ++i)
    if (controls[i] == FocusedControl(dialog)) start = i + 1;
  for (size_t step = 0; step < count; ++step) {
    HWND control = controls[(start + step) % count];
    if (!Usable(control) || Mnemonic(WindowText(control)) != letter) continue;
    const ControlState* state = GetControlState(control);
    if (state && (state->kind == ControlKind::Label || state->kind == ControlKind::GroupBox)) {
      if (HWND next = GetNextDlgTabItem(dialog, control, FALSE)) SetFocus(next);
    } else {
      SetFocus(control);
      // ClickControl does nothing for kinds that have no click, such as a combo box, so those only
      // gain the focus.
      ClickControl(control);
    }
    return true;
  }
  return false;
}

void MoveFocus(HWND dialog, bool backwards) {
  if (HWND next = GetNextDlgTabItem(dialog, FocusedControl(dialog), backwards ? TRUE : FALSE)) SetFocus(next);
}

bool IsArrow(WPARAM key) { return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN; }

void KeyDown(HWND dialog, HWND focus, WPARAM key, LPARAM lParam) {
  const LRESULT wants = focus ? SendMessageA(focus, WM_GETDLGCODE, key, 0) : 0;
  // Tab is held back even from an open list, so it can always leave the control; losing the focus
  // then closes the list.
  if (key != VK_TAB && (wants & DLGC_WANTALLKEYS)) {
    SendMessageA(focus, WM_KEYDOWN, key, lParam);
    return;
  }
  switch (key) {
    // GetKeyState is negative while the key is down, so Shift+Tab goes backwards.
    case VK_TAB: MoveFocus(dialog, GetKeyState(VK_SHIFT) < 0); return;
    case VK_RETURN:
      if (HWND button = DialogEnterButton(dialog)) ClickControl(button);
      return;
    case VK_ESCAPE:
      // The command is sent even when the dialog has no Cancel button; lParam then carries a null
      // control.
      SendMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(IDCANCEL) | static_cast<WPARAM>(BN_CLICKED) << 16,
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      return;
    default:
      // Buttons and check boxes pass the arrows on to the tab stops either side.
      if (IsArrow(key) && !(wants & DLGC_WANTARROWS)) {
        MoveFocus(dialog, key == VK_LEFT || key == VK_UP);
        return;
      }
      // Whatever the dialog has no use for reaches the focused control, including the Space that
      // arms a button.
      if (focus) SendMessageA(focus, WM_KEYDOWN, key, lParam);
  }
}

}  // namespace

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  const std::vector<HWND> controls = ChildWindows(dialog);
  const auto count = static_cast<std::ptrdiff_t>(controls.size());
  // With no starting control, or one that is not a child, the search begins just outside the list:
  // forwards it tries index 0 first, backwards the last one.
  std::ptrdiff_t at = previous ? count : -1;
  for (std::ptrdiff_t i = 0; i < count; ++i)
    if (controls[i] == control) at = i;
  for (std::ptrdiff_t step = 1; step <= count; ++step) {
    // Adding count again corrects a negative remainder: back from 0 of 4, -1 % 4 is -1, which
    // becomes 3. The last step returns to the starting control, so a lone tab stop finds itself.
    const std::ptrdiff_t index = ((previous ? at - step : at + step) % count + count) % count;
    HWND candidate = controls[index];
    if ((WindowStyle(candidate) & WS_TABSTOP) && Usable(candidate)) return candidate;
  }
  return nullptr;
}

HWND DialogEnterButton(HWND dialog) {
  HWND focus = FocusedControl(dialog);
  if (focus && IsPushButton(focus) && Usable(focus)) return focus;
  for (HWND control : ChildWindows(dialog)) {
    const ControlState* state = GetControlState(control);
    // The first default button settles the matter: if it is hidden or disabled, Enter presses
    // nothing.
    if (state && state->kind == ControlKind::DefaultPushButton) return Usable(control) ? control : nullptr;
  }
  return nullptr;
}

BOOL IsDialogMessageA(HWND dialog, MSG* message) {
  // TRUE tells the caller that the message has been dealt with, so it must not be dispatched
  // again; even the default case below dispatches it here.
  if (!IsDialogWindow(dialog) || !message || (message->hwnd != dialog && GetParent(message->hwnd) != dialog))
    return FALSE;
  NoteKeyMessage(*message);
  HWND focus = FocusedControl(dialog);
  switch (message->message) {
    case WM_KEYDOWN: KeyDown(dialog, focus, message->wParam, message->lParam); return TRUE;
    case WM_KEYUP:
      if (focus) SendMessageA(focus, WM_KEYUP, message->wParam, message->lParam);
      return TRUE;
    case WM_SYSKEYDOWN:
      if (message->wParam == VK_F4) {
        SendMessageA(dialog, WM_CLOSE, 0, 0);
      } else if (IsArrow(message->wParam)) {
        if (focus) SendMessageA(focus, WM_SYSKEYDOWN, message->wParam, message->lParam);
      } else {
        // With Alt held, the virtual key of a letter equals its capital's character code, so Alt+X
        // arrives as 'X' and is lowered for the comparison.
        ActOnMnemonic(dialog, static_cast<int>(message->wParam));
      }
      return TRUE;
    case WM_CHAR:
      // A combo box takes typed characters for its list; elsewhere a letter works as a mnemonic
      // without Alt.
      if (focus && (SendMessageA(focus, WM_GETDLGCODE, message->wParam, 0) & DLGC_WANTCHARS))
        SendMessageA(focus, WM_CHAR, message->wParam, message->lParam);
      else if (message->wParam < 0x80)
        ActOnMnemonic(dialog, static_cast<int>(message->wParam));
      return TRUE;
    default: DispatchMessageA(message); return TRUE;
  }
}
