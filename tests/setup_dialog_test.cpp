/*
 * Runs the setup dialog and checks what it leaves in the selected DeviceInfo, the FSOUND settings
 * and OutputRate. A test installs a callback as the host's answer, ShowSetupDialog has it click
 * controls or press keys, and the test then reads the choices back. Those choices are shared
 * global state, so drivers and audio are installed first, the catalogue is built from them, and a
 * table test rebuilds it for each row. One fixture supplies two invented display drivers; the
 * other takes the modes that are there without them and answers from parsed command line options.
 */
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
#include "support/dialog_keys.h"
#include "support/window_fixture.h"

namespace {

// The caps start zeroed apart from the GUID and the two render depths; a test that wants a
// hardware device adds that flag itself.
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
  // The control must exist in the dialog, as its state is used unchecked. The texts are copied
  // out, so the result does not depend on the control afterwards.
  for (const ControlItem& item : GetControlState(GetDlgItem(dialog, id))->items) items.push_back(item.text);
  return items;
}

std::string Selected(HWND dialog, int id) {
  const ControlState* state = GetControlState(GetDlgItem(dialog, id));
  // A list with nothing selected has a negative selection and gives an empty text, which then
  // fails the comparison with an expected entry.
  return state->selection >= 0 ? state->items[state->selection].text : "";
}

class SetupDialogTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // The output is in place before ResetChoices selects a sound output, so "Capture" is the
    // device the dialog lists.
    SetAudioOutput(&audio);
    DisplayDriverEntry primary;
    primary.description = "Primary Display Driver";
    primary.modes = {{640, 480, 16}, {1024, 768, 16}, {1024, 768, 32}};
    primary.devices = {Device("Software Rasterizer", IID_IDirect3DRGBDevice)};
    // The copy is overridden field by field. The two drivers share no mode, so a mode list left
    // over from the other device is noticed.
    DisplayDriverEntry second = primary;
    second.primary = false;
    second.guid = GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    second.description = "Second Card";
    // AnotherDeviceShowsItsOwnModes relies on this to see the "Window Mode" box cleared and
    // greyed.
    second.canRenderWindowed = false;
    second.modes = {{800, 600, 32}, {1280, 960, 32}};
    second.devices = {Device("HAL", IID_IDirect3DHALDevice)};
    second.devices[0].caps.dwDevCaps = D3DDEVCAPS_HWRASTERIZATION;
    SetDisplayDrivers({primary, second});
    // This comes after SetDisplayDrivers because the catalogue is built from the drivers installed
    // at that moment.
    ResetChoices();
  }
  // A new catalogue, with nothing chosen yet.
  void ResetChoices() {
    // The FSOUND output outlives a dialog, so a case that chose "NoSound" would otherwise pass
    // that on to the next one.
    FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND);
    ClearDeviceCatalog();
    ASSERT_EQ(BuildDeviceCatalog(nullptr), S_OK);
    // Clearing the catalogue drops the devices of the previous round, so the selection is taken
    // anew from the one just built.
    ASSERT_EQ(PickDefaultDevice(&selected, 0), S_OK);
    // No rate the tests expect is 0, so a 48000 found after OK must have come from the dialog.
    OutputRate = 0;
  }
  void TearDown() override {
    ClearDeviceCatalog();
    ResetDisplayDrivers();
    // The output was installed by address and is a member of this fixture, so it is detached
    // before the fixture goes away.
    SetAudioOutput(nullptr);
    WindowFixture::TearDown();
  }

  // The answer stays installed while the setup dialog runs and is also called for the About box if
  // that opens. The result is S_OK after OK and E_FAIL after Cancel.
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
              // The default is neither the first nor the last entry, so a dialog that merely
              // selects an end of the list fails here.
              EXPECT_EQ(Selected(dialog, IDC_MODE), "1024 x 768 x 16");
              EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_WINDOW_MODE), BST_UNCHECKED);  // whatever the record says
              EXPECT_EQ(Selected(dialog, IDC_SOUND_OUTPUT), "Direct Sound");
              EXPECT_EQ(Selected(dialog, IDC_SOUND_DEVICE), "Capture");
              EXPECT_EQ(Selected(dialog, IDC_MIXER), "Autodetect");
              EXPECT_EQ(Selected(dialog, IDC_OUTPUT_RATE), "48 khz");
              // One entry for each volume from 0 to 255, with the loudest selected.
              EXPECT_EQ(Items(dialog, IDC_VOLUME).size(), 256u);
              EXPECT_EQ(Selected(dialog, IDC_VOLUME), "255");
              const std::vector<std::string> facts = Items(dialog, IDC_SYSTEM_INFO);
              ASSERT_GE(facts.size(), 2u);
              // Searching with rfind from position 0 tests for a prefix only; what follows it
              // depends on the machine.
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
  // Driver 0 is the first entry of the sound device list, here "Capture".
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
              // Being enabled is not enough: after the return to a real output the list must still
              // hold its device and have it selected.
              EXPECT_EQ(Items(dialog, IDC_SOUND_DEVICE), std::vector<std::string>{"Capture"});
              EXPECT_EQ(Selected(dialog, IDC_SOUND_DEVICE), "Capture");
              // The rate and mixer are changed while their lists are enabled, and "NoSound" is
              // chosen last. The checks after OK thus show that greying a list does not discard
              // its choice. The second rate entry gives exactly 44000, not the common 44100.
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
              // Checking the box first gives the change of device something to undo: a checked box
              // and a greyed mode list.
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
  // This is the driver's description, not the device's name "HAL"; the primary driver's device is
  // listed under its own name instead.
  EXPECT_STREQ(selected->name, "Second Card");
  // The index counts within this device's own modes, where entry 1 is 1280 x 960 x 32.
  EXPECT_EQ(selected->modeIndex, 1u);
  EXPECT_EQ(selected->fullScreenMode.dwWidth, 1280u);
}

TEST_F(SetupDialogTest, CancelEndsTheProgram) {
  DeviceInfo* before = selected;
  EXPECT_EQ(Show([](HWND dialog) { ClickControl(GetDlgItem(dialog, IDCANCEL)); }), E_FAIL);
  EXPECT_EQ(selected, before);
  MSG message;
  // Cancel posts the quit message as well as returning E_FAIL. Reading it with PM_REMOVE also
  // takes it out of the queue.
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
}

// S_OK at the end shows that closing the About box leaves the setup dialog running and that its
// own OK still counts.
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
    // No drivers are installed after this reset, so the catalogue is built from the modes that are
    // there by default.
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
      // 5:4, 16:10 and 21:9 screens.
      {"1280x1024x32", 1280, 1024, 32, ""},
      {"1920x1200x16", 1920, 1200, 16, ""},
      {"2560x1080x32", 2560, 1080, 32, ""},
      {"2560x1600x32", 2560, 1600, 32, ""},
      {"3440x1440x32", 3440, 1440, 32, ""},
      // Not in the list: the dialog's own choice stays, and the run says so.
      {"5120x2880x32", 1024, 768, 16,
       "velmora: the setup dialog offers no mode 5120 x 2880 x 32; keeping its own choice\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Each row starts from the default again. The 1024 x 768 x 16 expected in the last row is
    // therefore the dialog's own choice and not a leftover of the 3440 x 1440 x 32 chosen before
    // it.
    BuildCatalog();
    const char* const words[] = {"velmora", "--headless", "--mode", c.mode};
    HostOptions options;
    std::string error;
    ASSERT_TRUE(ParseHostOptions(4, words, options, error)) << error;
    // The options are captured by reference and must outlive the dialog, which ShowSetupDialog
    // runs before it returns.
    host.answerDialog = [&](HWND dialog) { AnswerSetupDialog(dialog, options); };
    testing::internal::CaptureStderr();
    const HRESULT shown = ShowSetupDialog(&selected);
    // The capture is collected before the ASSERT below can leave the test, since GoogleTest allows
    // only one stderr capture at a time. For a mode in the list the expected text is empty, so any
    // stray message fails too.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    ASSERT_EQ(shown, S_OK);
    EXPECT_EQ(selected->windowed, 0u);
    EXPECT_EQ(selected->fullScreenMode.dwWidth, c.width);
    EXPECT_EQ(selected->fullScreenMode.dwHeight, c.height);
    EXPECT_EQ(selected->fullScreenMode.ddpfPixelFormat.dwRGBBitCount, c.bits);
  }
}

}  // namespace

namespace {

// What OK takes; untouched, the default device's 1024 x 768 x 16 full screen and sound as it starts.
struct Choice {
  // The defaults match an untouched dialog, so a row names only the fields its keys change.
  const char* device = "Software Rasterizer";
  // Width and depth together identify each mode of both drivers, so the height is not compared.
  DWORD modeWidth = 1024, modeBits = 16;
  DWORD windowed = 0;
  int output = FSOUND_OUTPUT_DSOUND;
  int outputRate = 48000;
  int volume = 255;
};

struct KeyCase {
  // Keys are separated by spaces, "*7" repeats one and "Shift+" holds a modifier. "Tab*7 Space"
  // goes from the device list over mode, window, output, sound device, mixer and OK to Cancel and
  // presses it. Backwards, "Shift+Tab*3" passes volume and rate to reach About.
  const char* keys;
  const char* aboutKeys;  // pressed in the About box when it opens
  // E_FAIL is also expected where the keys run out with neither OK nor Cancel pressed, as in the
  // rows that just open and close the About box.
  HRESULT result;
  int focus;  // when the keys are done
  Choice choice;
};

// From the device list the tab stops run: mode list, "Window Mode", output, sound device and
// mixer lists, OK, Cancel, About, rate and volume lists.
const KeyCase kKeyCases[] = {
    {"Enter", "", S_OK, IDC_DEVICE, {}},
    {"Escape", "", E_FAIL, IDC_DEVICE, {}},
    {"Tab*7 Space", "", E_FAIL, IDCANCEL, {}},
    // Another device refills the mode list with its own modes, as a click would.
    {"Down Enter", "", S_OK, IDC_DEVICE, {.device = "Second Card", .modeWidth = 800, .modeBits = 32}},
    {"Alt+Down Down Enter Enter", "", S_OK, IDC_DEVICE, {.device = "Second Card", .modeWidth = 800, .modeBits = 32}},
    {"Alt+Down Down Escape Enter", "", S_OK, IDC_DEVICE, {}},
    {"Tab Down Enter", "", S_OK, IDC_MODE, {.modeBits = 32}},
    // "Window Mode" greys the mode list, which Shift+Tab then passes over.
    {"Tab*2 Space Shift+Tab Enter", "", S_OK, IDC_DEVICE, {.windowed = 1}},
    // "NoSound" greys the other sound lists: the next tab stop is OK.
    {"Tab*3 End Tab Enter", "", S_OK, IDOK, {.output = FSOUND_OUTPUT_NOSOUND}},
    {"Tab*3 'n' Enter", "", S_OK, IDC_SOUND_OUTPUT, {.output = FSOUND_OUTPUT_NOSOUND}},
    {"Shift+Tab*2 Down Shift+Tab*3 Enter", "", S_OK, IDOK, {.outputRate = 44000}},
    {"Shift+Tab Up*2 Enter", "", S_OK, IDC_VOLUME, {.volume = 253}},
    // The About box goes with Enter, Escape or Space; the focus comes back to its button.
    {"Shift+Tab*3 Enter Shift+Tab*2 Enter", "Enter", S_OK, IDOK, {}},
    {"Shift+Tab*3 Space", "Escape", E_FAIL, IDC_ABOUT, {}},
    {"Shift+Tab*3 Space", "Space", E_FAIL, IDC_ABOUT, {}},
};

TEST_F(SetupDialogTest, KeysChooseAsClicksDo) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(std::string(c.keys) + " / " + c.aboutKeys);
    ResetChoices();
    int focus = 0;
    int aboutBoxes = 0;
    const HRESULT result = Show([&](HWND dialog) {
      // The same callback answers both dialogs. The About box has no device list, which tells the
      // two apart, and it is answered while the outer PressKeys is still at work.
      if (!GetDlgItem(dialog, IDC_DEVICE)) {
        ++aboutBoxes;
        PressKeys(dialog, c.aboutKeys);
        EXPECT_TRUE(DialogEnded(dialog));
        return;
      }
      PressKeys(dialog, c.keys);
      focus = FocusedId(dialog);
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(focus, c.focus);
    // A row with no About keys must not open the box at all; the others must open it exactly once.
    EXPECT_EQ(aboutBoxes, *c.aboutKeys ? 1 : 0);
    MSG message;
    // A quit message left in the queue would carry over into the next row.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {  // Cancel's quit message
    }
    // After a cancelled dialog there are no accepted choices to compare, so the row's choice is
    // ignored.
    if (result != S_OK) continue;
    EXPECT_STREQ(selected->name, c.choice.device);
    EXPECT_EQ(selected->fullScreenMode.dwWidth, c.choice.modeWidth);
    EXPECT_EQ(selected->fullScreenMode.ddpfPixelFormat.dwRGBBitCount, c.choice.modeBits);
    EXPECT_EQ(selected->windowed, c.choice.windowed);
    EXPECT_EQ(FSOUND_GetOutput(), c.choice.output);
    EXPECT_EQ(OutputRate, c.choice.outputRate);
    EXPECT_EQ(FSOUND_GetSFXMasterVolume(), c.choice.volume);
  }
}

}  // namespace
