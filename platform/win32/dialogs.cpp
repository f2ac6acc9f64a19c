/*
 * Builds modal dialogs from text resources and runs them. DialogBoxParamA has BuildDialog create
 * the windows, sends WM_INITDIALOG, hands control to the host's RunDialog and then destroys the
 * dialog. The DialogState shared by all of this lives on DialogBoxParamA's stack, with the window
 * holding only a pointer to it. EndDialog records the result there, and DialogEnded lets others
 * see that the dialog is over.
 */
#include "platform/win32/dialogs.h"

#include <map>
#include <sstream>

#include "platform/host/host.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_internals.h"

namespace {

constexpr const char* kDialogClass = "VelmoraDialog";

struct DialogState {
  DialogLayout layout;
  DLGPROC procedure = nullptr;
  bool ended = false;
  INT_PTR result = 0;
};

DialogState* StateOf(HWND dialog) {
  // Control windows keep a ControlState in the same extra slot, so the dialog check must come
  // before the cast.
  return IsDialogWindow(dialog) ? static_cast<DialogState*>(GetWindowExtra(dialog)) : nullptr;
}

LRESULT DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogState* state = StateOf(dialog);
  // The procedure sees each message first, and a nonzero answer ends the handling. It is null
  // while the dialog is being built, so it hears nothing from that stage.
  if (state && state->procedure && state->procedure(dialog, message, wParam, lParam)) return TRUE;
  if (message == WM_CLOSE) {
    // The close box and Escape act as the Cancel button.
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return 0;
  }
  return 0;
}

// Reads a "quoted" word or a plain one.
bool ReadWord(std::istringstream& in, std::string& word) {
  in >> std::ws;
  if (in.peek() == '"') {
    in.get();
    // Quotes allow spaces and empty words; with the closing quote missing, the word runs to the
    // end of the line.
    return static_cast<bool>(std::getline(in, word, '"'));
  }
  return static_cast<bool>(in >> word);
}

const std::map<std::string, ControlKind> kKinds = {
    {"COMBOBOX", ControlKind::ComboBox},     {"CHECKBOX", ControlKind::CheckBox},
    {"PUSHBUTTON", ControlKind::PushButton}, {"DEFPUSHBUTTON", ControlKind::DefaultPushButton},
    {"GROUPBOX", ControlKind::GroupBox},     {"LABEL", ControlKind::Label},
    {"PICTURE", ControlKind::Picture},       {"LISTBOX", ControlKind::ListBox},
};

bool TakesKeys(ControlKind kind) {
  return kind == ControlKind::ComboBox || kind == ControlKind::ListBox || kind == ControlKind::CheckBox ||
         kind == ControlKind::PushButton || kind == ControlKind::DefaultPushButton;
}

// Reads one window per line: first DIALOG with caption, width, height, font and points, then each
// control as kind, id, caption, x, y, width, height and flags, such as PUSHBUTTON 1 "OK" 10 20 50
// 14. The state must outlive the returned window, which points to it.
HWND BuildDialog(HINSTANCE instance, const std::string& text, DialogState* state) {
  std::istringstream lines(text);
  std::string line;
  HWND dialog = nullptr;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind;
    if (!ReadWord(words, kind) || kind[0] == '#') continue;
    if (kind == "DIALOG") {
      DialogLayout& layout = state->layout;
      if (!ReadWord(words, layout.caption) || !(words >> layout.width >> layout.height) ||
          !ReadWord(words, layout.font) || !(words >> layout.points))
        return nullptr;
      dialog = CreateWindowExA(0, kDialogClass, layout.caption.c_str(), WS_POPUP | WS_DLGFRAME | WS_SYSMENU, 0, 0,
                               layout.width, layout.height, nullptr, nullptr, instance, nullptr);
      if (!dialog) return nullptr;
      MarkAsDialog(dialog);
      SetWindowExtra(dialog, state);
      continue;
    }
    const auto found = kKinds.find(kind);
    int id = 0, x = 0, y = 0, width = 0, height = 0;
    std::string caption;
    // A control before the DIALOG line, an unknown kind or a missing field gives up the whole
    // dialog rather than showing part of it.
    if (!dialog || found == kKinds.end() || !(words >> id) || !ReadWord(words, caption) ||
        !(words >> x >> y >> width >> height)) {
      if (dialog) DestroyWindow(dialog);
      return nullptr;
    }
    DWORD style = WS_VISIBLE | (TakesKeys(found->second) ? WS_TABSTOP : 0);
    bool sunken = false;
    // Flags may come in any order, and words not listed here are ignored.
    for (std::string flag; words >> flag;) {
      if (flag == "HIDDEN") style &= ~WS_VISIBLE;
      if (flag == "DISABLED") style |= WS_DISABLED;
      if (flag == "SUNKEN") sunken = true;
      if (flag == "NOTAB") style &= ~WS_TABSTOP;
    }
    const bool picture = found->second == ControlKind::Picture;
    // A picture's caption names its bitmap, "#12" for resource 12, so it is not passed on as
    // window text.
    HWND control = CreateControl(dialog, found->second, id, picture ? "" : caption.c_str(), x, y, width, height, style);
    ControlState* controlState = GetControlState(control);
    controlState->sunken = sunken;
    if (picture && caption.size() > 1 && caption[0] == '#')
      controlState->picture = LoadImageA(instance, MAKEINTRESOURCEA(static_cast<WORD>(std::stoi(caption.substr(1)))),
                                         IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  }
  return dialog;
}

void RegisterDialogClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DialogProcedure;
  windowClass.lpszClassName = kDialogClass;
  RegisterClassA(&windowClass);
  registered = true;
}

}  // namespace

INT_PTR DialogBoxParamA(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC procedure,
                        LPARAM parameter) {
  const HRSRC resource = FindResourceA(instance, templateName, RT_DIALOG);
  if (!resource || !procedure) return -1;
  const auto* text = static_cast<const char*>(LockResource(LoadResource(instance, resource)));
  RegisterDialogClass();

  DialogState state;
  HWND dialog = BuildDialog(instance, std::string(text, SizeofResource(instance, resource)), &state);
  if (!dialog) return -1;
  // Setting the procedure only after the build means that it finds all the controls in place when
  // WM_INITDIALOG arrives.
  state.procedure = procedure;

  // An owner that was already disabled, perhaps by another dialog, must stay so afterwards; only
  // one disabled here is enabled again.
  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  // The focus is noted before WM_INITDIALOG, whose handler may move it.
  HWND previousFocus = GetFocus();
  // TRUE asks for the focus on the first tab stop; FALSE says the procedure placed it.
  HWND firstTabStop = GetNextDlgTabItem(dialog, nullptr, FALSE);
  if (SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop), parameter) && firstTabStop)
    SetFocus(firstTabStop);
  // The procedure may call EndDialog during WM_INITDIALOG; the dialog then never runs.
  if (!state.ended) CurrentHost().RunDialog(dialog);
  if (ownerWasEnabled) EnableWindow(owner, TRUE);

  // Detaching the state first keeps the messages of destruction from reaching the procedure, and
  // leaves no pointer to a local that is about to go.
  SetWindowExtra(dialog, nullptr);
  DestroyWindow(dialog);
  // The window that had the focus may have been destroyed while the dialog ran.
  if (IsWindow(previousFocus)) SetFocus(previousFocus);
  return state.result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  DialogState* state = StateOf(dialog);
  if (!state) return FALSE;
  // This only marks the dialog; its windows remain until DialogBoxParamA resumes, so the procedure
  // can go on using them after the call. A second call replaces the result.
  state->ended = true;
  state->result = result;
  return TRUE;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageA(GetDlgItem(dialog, id), message, wParam, lParam);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return FALSE;
  SendMessageA(control, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

bool DialogEnded(HWND dialog) {
  const DialogState* state = StateOf(dialog);
  // A window without dialog state counts as ended, so a loop waiting on it can stop.
  return !state || state->ended;
}

const DialogLayout* GetDialogLayout(HWND dialog) {
  const DialogState* state = StateOf(dialog);
  // The pointer leads into DialogBoxParamA's local state and must not be kept once the dialog has
  // closed.
  return state ? &state->layout : nullptr;
}
