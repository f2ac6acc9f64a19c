#include "platform/win32/dialogs.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/resources.h"
#include "platform/win32/window_internals.h"
#include "support/window_fixture.h"

namespace {

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> Commands;
bool EndOnOk = true;

INT_PTR RecordingProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG || message == WM_COMMAND) Commands.push_back(Seen{message, wParam, lParam});
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) return EndDialog(dialog, 2);
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK && EndOnOk) return EndDialog(dialog, 1);
  return message == WM_INITDIALOG;
}

class DialogTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    Commands.clear();
    EndOnOk = true;
  }
  INT_PTR Run(const char* templateName = MAKEINTRESOURCEA(144)) {
    return DialogBoxParamA(GetModuleHandleA(nullptr), templateName, nullptr, RecordingProcedure, 1234);
  }
};

TEST_F(DialogTest, UnansweredDialogsAreAcceptedAsTheyStand) {
  EXPECT_EQ(Run(), 1);
  ASSERT_EQ(Commands.size(), 2u);
  EXPECT_EQ(Commands[0].message, static_cast<UINT>(WM_INITDIALOG));
  EXPECT_EQ(Commands[0].lParam, 1234);
  EXPECT_EQ(Commands[1].wParam, IDOK | BN_CLICKED << 16);
}

TEST_F(DialogTest, ControlsFollowTheTemplate) {
  host.answerDialog = [](HWND dialog) {
    const DialogLayout* layout = GetDialogLayout(dialog);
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
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 5, 0), CB_ERR);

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
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1012), BST_CHECKED);
    ClickControl(GetDlgItem(dialog, 1012));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1012), BST_UNCHECKED);
    ClickControl(GetDlgItem(dialog, IDOK));
  };
  EXPECT_EQ(Run(), 1);
}

TEST_F(DialogTest, ADialogThatWillNotEndIsCancelled) {
  EndOnOk = false;
  EXPECT_EQ(Run(), 2);
}

TEST_F(DialogTest, AMissingTemplateRunsNothing) {
  EXPECT_EQ(Run(MAKEINTRESOURCEA(999)), -1);
  EXPECT_TRUE(Commands.empty());
}

}  // namespace
