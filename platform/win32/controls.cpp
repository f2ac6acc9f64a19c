/*
 * Runs every kind of control through one window class, whose procedure acts on the ControlState
 * attached to the window. CreateControl attaches that state and WM_DESTROY frees it. Keys are
 * turned into calls to ClickControl, ChooseComboItem and DropComboList, the same calls a click
 * makes. The first two change the state before sending WM_COMMAND to the parent, so the dialog's
 * handler already reads the new values.
 */
#include "platform/win32/controls.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/win32/window_internals.h"

namespace {

constexpr const char* kControlClass = "VelmoraControl";

// Returns the new item's index; null text is stored as an empty string.
LRESULT ItemAdded(std::vector<ControlItem>& items, LPARAM text) {
  items.push_back(ControlItem{text ? reinterpret_cast<const char*>(text) : "", 0});
  return static_cast<LRESULT>(items.size() - 1);
}

// The buffer has no size of its own here, so the caller must leave room for the text and its
// terminator: "Low" writes 4 bytes and returns 3.
LRESULT CopyItemText(const std::vector<ControlItem>& items, WPARAM index, LPARAM buffer) {
  if (index >= items.size() || !buffer) return CB_ERR;
  std::memcpy(reinterpret_cast<char*>(buffer), items[index].text.c_str(), items[index].text.size() + 1);
  return static_cast<LRESULT>(items[index].text.size());
}

bool IsButton(ControlKind kind) {
  return kind == ControlKind::PushButton || kind == ControlKind::DefaultPushButton || kind == ControlKind::CheckBox;
}

LRESULT DialogCode(ControlKind kind, bool dropped) {
  switch (kind) {
    // An open list asks for all keys so that Enter and Escape reach it instead of the dialog's
    // default button and Cancel.
    case ControlKind::ComboBox: return DLGC_WANTARROWS | DLGC_WANTCHARS | (dropped ? DLGC_WANTALLKEYS : 0);
    case ControlKind::PushButton: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case ControlKind::DefaultPushButton: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case ControlKind::CheckBox: return DLGC_BUTTON;
    case ControlKind::ListBox: return 0;
    default: return DLGC_STATIC;
  }
}

// Where a list's arrow keys lead from item current of count; -1 for other keys.
int Stepped(int current, int count, WPARAM key) {
  // Without this test Home would return 0 for an empty list, an index that does not exist.
  if (count == 0) return -1;
  switch (key) {
    case VK_UP:
    // With nothing selected (-1), both directions land on item 0: max(-2, 0) here and min(0, count
    // - 1) below.
    case VK_LEFT: return std::max(current - 1, 0);
    case VK_DOWN:
    case VK_RIGHT: return std::min(current + 1, count - 1);
    case VK_HOME: return 0;
    case VK_END: return count - 1;
    default: return -1;
  }
}

// The next item after `from` (round the end) whose text starts with the letter typed.
int ItemStartingWith(const std::vector<ControlItem>& items, int from, char typed) {
  const int count = static_cast<int>(items.size());
  // Running to count tries the starting item last: from 2 of 4 the order is 3, 0, 1, 2, so
  // repeating a letter cycles through its matches. An empty list never reaches the modulo.
  for (int step = 1; step <= count; ++step) {
    const int index = ((from < 0 ? -1 : from) + step) % count;
    if (!items[index].text.empty() && strncasecmp(items[index].text.c_str(), &typed, 1) == 0) return index;
  }
  return -1;
}

void CloseOrChoose(HWND control, const ControlState& state) {
  // The mark is -1 when the list was opened with no selection and not moved since; closing then
  // chooses nothing.
  if (state.highlight >= 0)
    ChooseComboItem(control, state.highlight);
  else
    DropComboList(control, false);
}

// An open list moves its mark and takes Enter as the choice, Escape as none; a closed one
// chooses at once, as picking from the list with the mouse does.
void ComboKey(HWND control, ControlState& state, UINT message, WPARAM key) {
  const int count = static_cast<int>(state.items.size());
  const bool altArrow = message == WM_SYSKEYDOWN && (key == VK_DOWN || key == VK_UP);
  // Of the keys pressed with Alt, only Up and Down mean anything here; they open or close the
  // list.
  if (message == WM_SYSKEYDOWN && !altArrow) return;
  if (state.dropped) {
    if (key == VK_RETURN || key == VK_F4 || altArrow) {
      CloseOrChoose(control, state);
    } else if (key == VK_ESCAPE) {
      DropComboList(control, false);
    } else if (const int next = Stepped(state.highlight, count, key); next >= 0) {
      state.highlight = next;
    }
    return;
  }
  if (key == VK_F4 || altArrow) {
    // A step that stays put, such as Down on the last item, is filtered out below so that the
    // dialog is not told of a choice that changed nothing.
    DropComboList(control, true);
  } else if (const int next = Stepped(state.selection, count, key); next >= 0 && next != state.selection) {
    ChooseComboItem(control, next);
  }
}

void ComboCharacter(HWND control, ControlState& state, char typed) {
  // An open list searches on from its mark, which the dialog has not been told about; a closed one
  // searches from the actual selection.
  const int found = ItemStartingWith(state.items, state.dropped ? state.highlight : state.selection, typed);
  if (found < 0) return;
  if (state.dropped)
    state.highlight = found;
  else if (found != state.selection)
    ChooseComboItem(control, found);
}

LRESULT ControlProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  ControlState* state = GetControlState(control);
  // The state is attached only after CreateWindowExA returns and detached in WM_DESTROY, so
  // messages outside that span get the default handling.
  if (!state) return DefWindowProcA(control, message, wParam, lParam);
  auto& items = state->items;
  switch (message) {
    case WM_GETDLGCODE: return DialogCode(state->kind, state->dropped);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (!IsWindowEnabled(control)) return 0;
      if (state->kind == ControlKind::ComboBox) ComboKey(control, *state, message, wParam);
      // Space only arms the button; the click comes when the key is released, and losing the focus
      // in between cancels it.
      if (IsButton(state->kind) && message == WM_KEYDOWN && wParam == VK_SPACE) state->pushed = true;
      return 0;
    case WM_KEYUP:
      // A release without a press seen by this control, as when the focus arrived with Space
      // already down, does nothing.
      if (IsButton(state->kind) && wParam == VK_SPACE && state->pushed) {
        state->pushed = false;
        ClickControl(control);
      }
      return 0;
    case WM_CHAR:
      // Control characters and the space are left out because Enter, Escape and the like also
      // arrive as characters.
      if (state->kind == ControlKind::ComboBox && IsWindowEnabled(control) && wParam > ' ' && wParam < 0x80)
        ComboCharacter(control, *state, static_cast<char>(wParam));
      return 0;
    case WM_KILLFOCUS:
      // Leaving a control lets go of it: a held button is not clicked, an open list chooses nothing.
      state->pushed = false;
      state->dropped = false;
      return 0;
    case BM_GETCHECK: return state->checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK: state->checked = wParam == BST_CHECKED; return 0;
    case CB_ADDSTRING:
    case LB_ADDSTRING: return ItemAdded(items, lParam);
    case CB_GETCOUNT:
    case LB_GETCOUNT: return static_cast<LRESULT>(items.size());
    case CB_GETCURSEL: return state->selection;
    case CB_SETCURSEL:
      // An index outside the list, -1 included, clears the selection. Unlike ChooseComboItem, this
      // message does not notify the dialog.
      if (static_cast<std::intptr_t>(wParam) < 0 || wParam >= items.size()) {
        state->selection = -1;
        return CB_ERR;
      }
      state->selection = static_cast<int>(wParam);
      return state->selection;
    case CB_GETLBTEXT:
    case LB_GETTEXT: return CopyItemText(items, wParam, lParam);
    case CB_RESETCONTENT:
    case LB_RESETCONTENT:
      items.clear();
      // Both indices refer to the items just cleared, so they must go back to -1 with them.
      state->selection = -1;
      state->highlight = -1;
      return 0;
    case CB_GETITEMDATA: return wParam < items.size() ? items[wParam].data : CB_ERR;
    case CB_SETITEMDATA:
      if (wParam >= items.size()) return CB_ERR;
      items[wParam].data = lParam;
      return 0;
    case WM_DESTROY:
      // The control owns its picture, so it goes first, while the state still holds the handle;
      // clearing the extra pointer keeps later messages away from the freed state.
      if (state->picture) DeleteObject(state->picture);
      delete state;
      SetWindowExtra(control, nullptr);
      return 0;
    default: return DefWindowProcA(control, message, wParam, lParam);
  }
}

void RegisterControlClass() {
  // The class is registered on the first control made and shared by all later ones.
  static bool registered = false;
  if (registered) return;
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = ControlProcedure;
  windowClass.lpszClassName = kControlClass;
  RegisterClassA(&windowClass);
  registered = true;
}

void TellDialog(HWND control, WORD notification) {
  // The id goes in the low word and the notification in the high: id 5 with CBN_SELENDOK gives
  // 0x00090005. Narrowing the id to WORD keeps a negative one from spilling into the high word.
  SendMessageA(GetParent(control), WM_COMMAND,
               static_cast<WPARAM>(static_cast<WORD>(GetDlgCtrlID(control))) | static_cast<WPARAM>(notification) << 16,
               reinterpret_cast<LPARAM>(control));
}

}  // namespace

HWND CreateControl(HWND dialog, ControlKind kind, int id, const char* text, int x, int y, int width, int height,
                   DWORD style) {
  RegisterControlClass();
  HWND control = CreateWindowExA(0, kControlClass, text, style | WS_CHILD, x, y, width, height, dialog,
                                 reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
  if (!control) return nullptr;
  // The window owns this state from here on; ControlProcedure deletes it in WM_DESTROY.
  auto* state = new ControlState;
  state->kind = kind;
  SetWindowExtra(control, state);
  return control;
}

ControlState* GetControlState(HWND control) { return static_cast<ControlState*>(GetWindowExtra(control)); }

void ClickControl(HWND control) {
  ControlState* state = GetControlState(control);
  if (!state || !IsWindowEnabled(control)) return;
  state->pushed = false;
  // The check mark flips before the dialog is told, so a handler asking BM_GETCHECK gets the new
  // value.
  if (state->kind == ControlKind::CheckBox) state->checked = !state->checked;
  if (state->kind == ControlKind::CheckBox || state->kind == ControlKind::PushButton ||
      state->kind == ControlKind::DefaultPushButton)
    TellDialog(control, BN_CLICKED);
}

void ChooseComboItem(HWND control, int index) {
  ControlState* state = GetControlState(control);
  if (!state || state->kind != ControlKind::ComboBox || !IsWindowEnabled(control)) return;
  if (index < 0 || index >= static_cast<int>(state->items.size())) return;
  // Choosing the item already selected still closes the list and notifies the dialog; callers that
  // don't want that compare first.
  state->selection = index;
  state->dropped = false;
  TellDialog(control, CBN_SELENDOK);
}

void DropComboList(HWND control, bool drop) {
  ControlState* state = GetControlState(control);
  // Only opening needs an enabled control; a disabled one can still be closed.
  if (!state || state->kind != ControlKind::ComboBox || (drop && !IsWindowEnabled(control))) return;
  state->dropped = drop;
  // Opening marks the current selection, and closing throws away a mark that was moved but not
  // chosen.
  state->highlight = state->selection;
}
