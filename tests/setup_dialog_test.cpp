#include "setup/setup_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d3d/direct3d.h"
#include "platform/ddraw/display_drivers.h"
#include "platform/host/host_options.h"
#include "platform/host/setup_answers.h"
#include "platform/sound/fmod.h"
#include "platform/sound/pulled_audio_output.h"
#include "platform/win32/dialogs.h"
#include "support/window_fixture.h"

namespace {

Direct3DDeviceEntry Device(const char* name, const GUID& guid) {
  Direct3DDeviceEntry entry;
  entry.description = name;
  entry.name = name;
  entry.caps = D3DDEVICEDESC7{};
  entry.caps.deviceGUID = guid;
  entry.caps.dwDeviceRenderBitDepth = DDBD_16 | DDBD_32;
  return entry;
}

std::vector<std::string> Items(HWND dialog, int id) {
  std::vector<std::string> items;
  for (const ControlItem& item : GetControlState(GetDlgItem(dialog, id))->items) items.push_back(item.text);
  return items;
}

std::string Selected(HWND dialog, int id) {
  const ControlState* state = GetControlState(GetDlgItem(dialog, id));
  return state->selection >= 0 ? state->items[state->selection].text : "";
}

class SetupDialogTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    SetAudioOutput(&audio);
    FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND);
    DisplayDriverEntry primary;
    primary.description = "Primary Display Driver";
    primary.modes = {{640, 480, 16}, {1024, 768, 16}, {1024, 768, 32}};
    primary.devices = {Device("Software Rasterizer", IID_IDirect3DRGBDevice)};
    DisplayDriverEntry second = primary;
    second.primary = false;
    second.guid = GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    second.description = "Second Card";
    second.canRenderWindowed = false;
    second.modes = {{800, 600, 32}, {1280, 960, 32}};
    second.devices = {Device("HAL", IID_IDirect3DHALDevice)};
    second.devices[0].caps.dwDevCaps = D3DDEVCAPS_HWRASTERIZATION;
    SetDisplayDrivers({primary, second});
    ClearDeviceCatalog();
    ASSERT_EQ(BuildDeviceCatalog(nullptr), S_OK);
    ASSERT_EQ(PickDefaultDevice(&selected, 0), S_OK);
    OutputRate = 0;
  }
  void TearDown() override {
    ClearDeviceCatalog();
    ResetDisplayDrivers();
    SetAudioOutput(nullptr);
    WindowFixture::TearDown();
  }

  HRESULT Show(std::function<void(HWND)> answer) {
    host.answerDialog = std::move(answer);
    return ShowSetupDialog(&selected);
  }

  PulledAudioOutput audio{"Capture"};
  DeviceInfo* selected = nullptr;
};

TEST_F(SetupDialogTest, OkUntouchedChoosesFullScreenAndTheDefaultSound) {
  ASSERT_EQ(Show([](HWND dialog) {
              EXPECT_EQ(Items(dialog, IDC_DEVICE), (std::vector<std::string>{"Software Rasterizer", "Second Card"}));
              EXPECT_EQ(Items(dialog, IDC_MODE),
                        (std::vector<std::string>{"640 x 480 x 16", "1024 x 768 x 16", "1024 x 768 x 32"}));
              EXPECT_EQ(Selected(dialog, IDC_MODE), "1024 x 768 x 16");
              EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_WINDOW_MODE), BST_UNCHECKED);  // whatever the record says
              EXPECT_EQ(Selected(dialog, IDC_SOUND_OUTPUT), "Direct Sound");
              EXPECT_EQ(Selected(dialog, IDC_SOUND_DEVICE), "Capture");
              EXPECT_EQ(Selected(dialog, IDC_MIXER), "Autodetect");
              EXPECT_EQ(Selected(dialog, IDC_OUTPUT_RATE), "48 khz");
              EXPECT_EQ(Items(dialog, IDC_VOLUME).size(), 256u);
              EXPECT_EQ(Selected(dialog, IDC_VOLUME), "255");
              const std::vector<std::string> facts = Items(dialog, IDC_SYSTEM_INFO);
              ASSERT_GE(facts.size(), 2u);
              EXPECT_EQ(facts[0].rfind("CPU Manufacturer: ", 0), 0u);
              EXPECT_EQ(facts[1].rfind("CPU Name: ", 0), 0u);
              ClickControl(GetDlgItem(dialog, IDOK));
            }),
            S_OK);
  EXPECT_STREQ(selected->name, "Software Rasterizer");
  EXPECT_EQ(selected->windowed, 0u);
  EXPECT_EQ(selected->fullScreenMode.dwWidth, 1024u);
  EXPECT_EQ(selected->fullScreenMode.ddpfPixelFormat.dwRGBBitCount, 16u);
  EXPECT_EQ(FSOUND_GetOutput(), FSOUND_OUTPUT_DSOUND);
  EXPECT_EQ(FSOUND_GetDriver(), 0);
  EXPECT_EQ(FSOUND_GetMixer(), FSOUND_MIXER_QUALITY_AUTODETECT);
  EXPECT_EQ(FSOUND_GetSFXMasterVolume(), 255);
  EXPECT_EQ(OutputRate, 48000);
}

TEST_F(SetupDialogTest, NoSoundGreysTheOtherSoundListsUntilASoundOutputReturns) {
  ASSERT_EQ(Show([](HWND dialog) {
              ChooseComboItem(GetDlgItem(dialog, IDC_SOUND_OUTPUT), 3);  // NoSound
              for (const int id : {IDC_SOUND_DEVICE, IDC_MIXER, IDC_VOLUME, IDC_OUTPUT_RATE})
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
              ChooseComboItem(GetDlgItem(dialog, IDC_SOUND_OUTPUT), 1);  // back to a real output
              for (const int id : {IDC_SOUND_DEVICE, IDC_MIXER, IDC_VOLUME, IDC_OUTPUT_RATE})
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
              EXPECT_EQ(Items(dialog, IDC_SOUND_DEVICE), std::vector<std::string>{"Capture"});
              EXPECT_EQ(Selected(dialog, IDC_SOUND_DEVICE), "Capture");
              ChooseComboItem(GetDlgItem(dialog, IDC_OUTPUT_RATE), 1);
              ChooseComboItem(GetDlgItem(dialog, IDC_MIXER), 7);
              ChooseComboItem(GetDlgItem(dialog, IDC_SOUND_OUTPUT), 3);
              ClickControl(GetDlgItem(dialog, IDOK));
            }),
            S_OK);
  EXPECT_EQ(FSOUND_GetOutput(), FSOUND_OUTPUT_NOSOUND);
  EXPECT_EQ(FSOUND_GetMixer(), FSOUND_MIXER_QUALITY_FPU_VOLUMERAMP);  // set from the greyed list all the same
  EXPECT_EQ(OutputRate, 44000);
}

TEST_F(SetupDialogTest, WindowModeDisablesTheModeList) {
  ASSERT_EQ(Show([](HWND dialog) {
              ClickControl(GetDlgItem(dialog, IDC_WINDOW_MODE));
              EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_WINDOW_MODE), BST_CHECKED);
              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_MODE)));
              EXPECT_EQ(Selected(dialog, IDC_MODE), "1024 x 768 x 16");  // kept as chosen
              ClickControl(GetDlgItem(dialog, IDOK));
            }),
            S_OK);
  EXPECT_EQ(selected->windowed, 1u);
  EXPECT_EQ(selected->fullScreenMode.dwWidth, 1024u);  // copied from the greyed list as well
}

TEST_F(SetupDialogTest, AnotherDeviceShowsItsOwnModes) {
  ASSERT_EQ(Show([](HWND dialog) {
              ClickControl(GetDlgItem(dialog, IDC_WINDOW_MODE));
              ChooseComboItem(GetDlgItem(dialog, IDC_DEVICE), 1);
              EXPECT_EQ(Items(dialog, IDC_MODE), (std::vector<std::string>{"800 x 600 x 32", "1280 x 960 x 32"}));
              // The card cannot render in a window: the box is cleared and greyed, the modes usable.
              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_WINDOW_MODE)));
              EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_WINDOW_MODE), BST_UNCHECKED);
              EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_MODE)));
              ChooseComboItem(GetDlgItem(dialog, IDC_MODE), 1);
              ClickControl(GetDlgItem(dialog, IDOK));
            }),
            S_OK);
  EXPECT_STREQ(selected->name, "Second Card");
  EXPECT_EQ(selected->modeIndex, 1u);
  EXPECT_EQ(selected->fullScreenMode.dwWidth, 1280u);
}

TEST_F(SetupDialogTest, CancelEndsTheProgram) {
  DeviceInfo* before = selected;
  EXPECT_EQ(Show([](HWND dialog) { ClickControl(GetDlgItem(dialog, IDCANCEL)); }), E_FAIL);
  EXPECT_EQ(selected, before);
  MSG message;
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
}

TEST_F(SetupDialogTest, TheAboutBoxComesAndGoes) {
  ASSERT_EQ(Show([this](HWND dialog) {
              host.answerDialog = nullptr;  // the About box: OK as it stands
              ClickControl(GetDlgItem(dialog, IDC_ABOUT));
              ClickControl(GetDlgItem(dialog, IDOK));
            }),
            S_OK);
}

// The dialog as a headless run meets it: the modes are the headless host's own, and --mode is
// answered by choosing it in the list.
class HeadlessSetupTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    SetAudioOutput(&audio);
    ResetDisplayDrivers();
  }
  void TearDown() override {
    ClearDeviceCatalog();
    ResetDisplayDrivers();
    SetAudioOutput(nullptr);
    WindowFixture::TearDown();
  }

  // The catalog as a fresh start finds it, the usual mode chosen.
  void BuildCatalog() {
    ClearDeviceCatalog();
    ASSERT_EQ(BuildDeviceCatalog(nullptr), S_OK);
    ASSERT_EQ(PickDefaultDevice(&selected, 0), S_OK);
  }

  PulledAudioOutput audio{"Capture"};
  DeviceInfo* selected = nullptr;
};

TEST_F(HeadlessSetupTest, EveryUsualModeUpTo4KCanBeChosen) {
  struct Case {
    const char* mode;
    DWORD width, height, bits;
    const char* message;  // on standard error
  } cases[] = {
      {"640x480x16", 640, 480, 16, ""},
      {"1366x768x32", 1366, 768, 32, ""},
      {"2560x1440x16", 2560, 1440, 16, ""},
      {"3840x2160x32", 3840, 2160, 32, ""},
      // Not in the list: the dialog's own choice stays, and the run says so.
      {"5120x2880x32", 1024, 768, 16,
       "velmora: the setup dialog offers no mode 5120 x 2880 x 32; keeping its own choice\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    BuildCatalog();
    const char* const words[] = {"velmora", "--headless", "--mode", c.mode};
    HostOptions options;
    std::string error;
    ASSERT_TRUE(ParseHostOptions(4, words, options, error)) << error;
    host.answerDialog = [&](HWND dialog) { AnswerSetupDialog(dialog, options); };
    testing::internal::CaptureStderr();
    const HRESULT shown = ShowSetupDialog(&selected);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    ASSERT_EQ(shown, S_OK);
    EXPECT_EQ(selected->windowed, 0u);
    EXPECT_EQ(selected->fullScreenMode.dwWidth, c.width);
    EXPECT_EQ(selected->fullScreenMode.dwHeight, c.height);
    EXPECT_EQ(selected->fullScreenMode.ddpfPixelFormat.dwRGBBitCount, c.bits);
  }
}

}  // namespace
