/*
 * Runs modal dialogs against a host that stands in for the user, and checks their controls, focus,
 * key handling and results. A test puts its actions in host.answerDialog and calls Run, which
 * returns once the dialog has ended; the callback works on the live dialog in between.
 * RecordingProcedure logs what the dialog sends into the global Commands, which tests read
 * directly or through CommandsSent. A dialog left open by its callback is cancelled, so anything
 * about its open state must be read inside the callback.
 */
#include "platform/win32/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/resources.h"
#include "platform/win32/window_internals.h"
#include "support/dialog_keys.h"
#include "support/window_fixture.h"

namespace {

// For WM_COMMAND the low word of wParam is the control id, the high word the notification code,
// and lParam the control's window.
struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Grows until cleared. SetUp clears it once per test, so a test that runs several dialogs must
// clear it between them.
std::vector<Seen> Commands;
// When false, OK is logged but does not end the dialog; Cancel still does.
bool EndOnOk = true;

INT_PTR RecordingProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG || message == WM_COMMAND) Commands.push_back(Seen{message, wParam, lParam});
  // EndDialog returns nonzero on success, which also tells the dialog manager that the command was
  // handled. The results 2 for Cancel and 1 for OK let Run's caller tell them apart.
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) return EndDialog(dialog, 2);
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK && EndOnOk) return EndDialog(dialog, 1);
  // TRUE for WM_INITDIALOG asks for the default focus, the first tab stop; 0 for the rest leaves
  // them to default handling.
  return message == WM_INITDIALOG;
}

class DialogTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    Commands.clear();
    EndOnOk = true;
  }
  // Returns the value given to EndDialog, or -1 when the template does not exist. The 1234 arrives
  // as lParam of WM_INITDIALOG.
  INT_PTR Run(const char* templateName = MAKEINTRESOURCEA(144)) {
    return DialogBoxParamA(GetModuleHandleA(nullptr), templateName, nullptr, RecordingProcedure, 1234);
  }
};

// With no answerDialog set, the host clicks OK: one WM_INITDIALOG, one command, result 1.
TEST_F(DialogTest, UnansweredDialogsAreAcceptedAsTheyStand) {
  EXPECT_EQ(Run(), 1);
  ASSERT_EQ(Commands.size(), 2u);
  EXPECT_EQ(Commands[0].message, static_cast<UINT>(WM_INITDIALOG));
  EXPECT_EQ(Commands[0].lParam, 1234);
  // The shift binds tighter than the bitwise or, and BN_CLICKED is 0, so the value is plain IDOK.
  EXPECT_EQ(Commands[1].wParam, IDOK | BN_CLICKED << 16);
}

TEST_F(DialogTest, ControlsFollowTheTemplate) {
  host.answerDialog = [](HWND dialog) {
    const DialogLayout* layout = GetDialogLayout(dialog);
    // A failed ASSERT leaves just this lambda; Run still goes on to finish the dialog.
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->caption, "kestrane");
    EXPECT_EQ(layout->width, 354);
    EXPECT_EQ(layout->font, "MS Sans Serif");

    HWND stereo = GetDlgItem(dialog, 1013);
    EXPECT_FALSE(IsWindowVisible(stereo));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1015)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1000)));
    EXPECT_EQ(GetControlState(GetDlgItem(dialog, 1012))->kind, ControlKind::CheckBox);
    char text[64];
    GetWindowTextA(stereo, text, sizeof text);
    EXPECT_STREQ(text, "&Stereoscopic viewing");
    const RECT bounds = WindowBounds(GetDlgItem(dialog, 1031));
    EXPECT_EQ(bounds.left, 172);
    EXPECT_EQ(bounds.bottom, 143 + 65);

    // A picture control counts only if it has a picture set, so one that failed to load would
    // lower the total.
    int pictures = 0;
    for (HWND control : ChildWindows(dialog))
      if (GetControlState(control)->kind == ControlKind::Picture && GetControlState(control)->picture) ++pictures;
    EXPECT_EQ(pictures, 1);
    SendMessageA(dialog, WM_CLOSE, 0, 0);  // the close box is Cancel
  };
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(LOWORD(Commands.back().wParam), IDCANCEL);
}

TEST_F(DialogTest, ComboBoxesKeepItemsDataAndSelection) {
  host.answerDialog = [](HWND dialog) {
    HWND combo = GetDlgItem(dialog, 1001);
    for (const char* text : {"640 x 480 x 16", "800 x 600 x 16", "1024 x 768 x 16"})
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageA(combo, CB_SETITEMDATA, 2, 7);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    // Index 5 is past the last of three items, so the call fails.
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 5, 0), CB_ERR);

    // Drops the WM_INITDIALOG entry, so the single command expected below is the choice itself.
    Commands.clear();
    ChooseComboItem(combo, 2);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 2, 0), 7);
    ASSERT_EQ(Commands.size(), 1u);
    EXPECT_EQ(Commands[0].wParam, 1001u | static_cast<WPARAM>(CBN_SELENDOK) << 16);
    EXPECT_EQ(Commands[0].lParam, reinterpret_cast<LPARAM>(combo));

    EnableWindow(combo, FALSE);
    ChooseComboItem(combo, 0);  // a greyed-out list cannot be chosen from
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);

    CheckDlgButton(dialog, 1012, BST_CHECKED);
    // The procedure never touches the box, so the change from checked to unchecked on a click is
    // the control's own doing.
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1012), BST_CHECKED);
    ClickControl(GetDlgItem(dialog, 1012));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1012), BST_UNCHECKED);
    ClickControl(GetDlgItem(dialog, IDOK));
  };
  EXPECT_EQ(Run(), 1);
}

// The commands the procedure was sent since the dialog started, as "id/notification".
std::string CommandsSent() {
  // WM_INITDIALOG entries are left out. Clicking OK gives "1/0"; a choice in list 1000 gives
  // "1000/9", 9 being CBN_SELENDOK.
  std::string sent;
  for (const Seen& seen : Commands)
    if (seen.message == WM_COMMAND)
      sent += (sent.empty() ? "" : " ") + std::to_string(LOWORD(seen.wParam)) + "/" +
              std::to_string(HIWORD(seen.wParam));
  return sent;
}

// One key sequence and the state it must leave. Strokes are separated by spaces, *n repeats one
// and quotes mark a typed letter. The device list holds three items and starts at index 0. With
// the list closed, "Down*3" moves 0, 1, 2 and then stays, giving two notices. With it open, "F4
// Down Down Enter" also reaches 2 but gives one notice, on Enter.
struct KeyCase {
  const char* keys;
  int focus;             // the control focused afterwards
  const char* commands;  // what the procedure was told
  int selection;         // of the device list
  // Whether the keys themselves ended the dialog, before the host cancels one still open.
  bool ended;
};

// Template order (= tab order) of the setup dialog: lists 1000 1001, box 1012, lists 1023 1024
// 1025, buttons OK (1, the default) Cancel (2) About (143), the hidden 1013, the disabled list
// 1015, list 1028, the hidden 1029, list 1031.
const KeyCase kKeyCases[] = {
    {"", 1000, "", 0, false},  // the first tab stop has the focus
    {"Enter", 1000, "1/0", 0, true},
    {"Escape", 1000, "2/0", 0, true},
    {"Alt+F4", 1000, "2/0", 0, true},  // as the close box
    {"Tab", 1001, "", 0, false},
    {"Tab*6", 1, "", 0, false},
    {"Tab*9", 1028, "", 0, false},  // hidden and disabled controls are passed over
    {"Tab*10", 1031, "", 0, false},
    {"Tab*11", 1000, "", 0, false},  // round the end
    {"Shift+Tab", 1031, "", 0, false},
    {"Shift+Tab*3", 143, "", 0, false},
    {"Tab*7 Enter", 2, "2/0", 0, true},  // a focused push button takes Enter
    {"Tab*8 Space", 143, "143/0", 0, false},
    {"Tab*2 Space", 1012, "1012/0", 0, false},
    {"Tab*2 Space Enter", 1012, "1012/0 1/0", 0, true},  // from a check box Enter is OK
    {"Tab*6 Right", 2, "", 0, false},                    // arrows from button to button
    {"Tab*6 Up", 1025, "", 0, false},
    {"Down", 1000, "1000/9", 1, false},
    {"Down*3", 1000, "1000/9 1000/9", 2, false},  // no notice at the end of the list
    {"End Home Up", 1000, "1000/9 1000/9", 0, false},
    {"'g' 'B' 'b'", 1000, "1000/9 1000/9", 1, false},  // typing picks by first letter
    {"F4 Down Down Enter", 1000, "1000/9", 2, false},   // the open list takes Enter as its choice
    {"Alt+Down Down Alt+Up", 1000, "1000/9", 1, false},
    {"Alt+Down Down Escape", 1000, "", 0, false},  // Escape closes the list choosing nothing
    {"Alt+Down Escape Escape", 1000, "2/0", 0, true},
    {"F4 Down Tab", 1001, "", 0, false},  // leaving the list chooses nothing
    {"Alt+S 's'", 1000, "", 0, false},    // the stereo box is hidden
};

TEST_F(DialogTest, KeysMoveTheFocusAndActAsClicks) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.keys);
    Commands.clear();
    // -1 matches no expected value, so a callback that never ran fails the case.
    int focus = -1, selection = -1;
    bool ended = false;
    std::string commands;
    host.answerDialog = [&](HWND dialog) {
      HWND devices = GetDlgItem(dialog, 1000);
      for (const char* text : {"Alpha", "Beta", "Gamma"})
        SendMessageA(devices, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      // Selecting by message sends no notification, so the log still holds no commands when the
      // keys start.
      SendMessageA(devices, CB_SETCURSEL, 0, 0);
      PressKeys(dialog, c.keys);
      // Results are taken here because a dialog still open after the callback gets a Cancel, which
      // would add "2/0" to the log.
      focus = FocusedId(dialog);
      selection = static_cast<int>(SendMessageA(devices, CB_GETCURSEL, 0, 0));
      ended = DialogEnded(dialog);
      commands = CommandsSent();
      EXPECT_FALSE(GetControlState(devices)->dropped);
    };
    Run();
    EXPECT_EQ(focus, c.focus);
    EXPECT_EQ(commands, c.commands);
    EXPECT_EQ(selection, c.selection);
    EXPECT_EQ(ended, c.ended);
  }
}

TEST_F(DialogTest, AnUnderlinedLetterActsOnItsControl) {
  host.answerDialog = [](HWND dialog) {
    HWND stereo = GetDlgItem(dialog, 1013);
    // The template hides this box, and a hidden control ignores its letter.
    ShowWindow(stereo, SW_SHOW);
    PressKeys(dialog, "Alt+S");
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1013), BST_CHECKED);
    EXPECT_EQ(FocusedId(dialog), 1013);
    PressKeys(dialog, "Tab");  // shown, but still no tab stop
    EXPECT_EQ(FocusedId(dialog), 1028);
    PressKeys(dialog, "'s'");  // without Alt where the focus takes no letters
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1013), BST_CHECKED);  // 1028 takes them
    // Shift+Tab from 1028 passes over 1013, which is no tab stop, and lands on 143. A push button
    // takes no letters, so a plain 's' reaches the box.
    PressKeys(dialog, "Shift+Tab 's'");  // from the About button
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1013), BST_UNCHECKED);
    EnableWindow(stereo, FALSE);
    PressKeys(dialog, "Alt+S");
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1013), BST_UNCHECKED);
  };
  Run();
  // Two clicks got through, the first Alt+S and the 's' from the About button; the final 2/0 is
  // the host's Cancel.
  EXPECT_EQ(CommandsSent(), "1013/0 1013/0 2/0");
}

TEST_F(DialogTest, SpaceClicksWhenItComesUp) {
  host.answerDialog = [](HWND dialog) {
    PressKeys(dialog, "Tab*2");
    // Sends the key down without its release, so the pushed state between the two can be seen.
    dialog_keys::Send(dialog, WM_KEYDOWN, VK_SPACE);
    EXPECT_TRUE(GetControlState(GetDlgItem(dialog, 1012))->pushed);
    EXPECT_EQ(CommandsSent(), "");
    PressKeys(dialog, "Tab");  // let go elsewhere: no click
    // The focus has moved on to 1023, so the release does not complete the click on 1012.
    dialog_keys::Send(dialog, WM_KEYUP, VK_SPACE);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1012), BST_UNCHECKED);
  };
  Run();
  EXPECT_EQ(CommandsSent(), "2/0");
}

TEST_F(DialogTest, TheAboutBoxAnswersItsKeys) {
  for (const char* keys : {"Enter", "Escape", "Space", "Tab Enter"}) {
    SCOPED_TRACE(keys);
    Commands.clear();
    host.answerDialog = [keys](HWND dialog) {
      EXPECT_EQ(FocusedId(dialog), IDOK);
      PressKeys(dialog, keys);
      EXPECT_TRUE(DialogEnded(dialog));
    };
    Run(MAKEINTRESOURCEA(143));
  }
}

// The host tries OK first; as that does not end the dialog, it falls back to Cancel, hence 2.
TEST_F(DialogTest, ADialogThatWillNotEndIsCancelled) {
  EndOnOk = false;
  EXPECT_EQ(Run(), 2);
}

// The procedure is not called at all, so not even WM_INITDIALOG is logged.
TEST_F(DialogTest, AMissingTemplateRunsNothing) {
  EXPECT_EQ(Run(MAKEINTRESOURCEA(999)), -1);
  EXPECT_TRUE(Commands.empty());
}

}  // namespace
