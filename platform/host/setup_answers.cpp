/*
 * Turns choices, taken from the command line's options or from a SetupForm, into selections and
 * clicks on the setup dialog's controls, and reads its lists out into a SetupForm. Each list
 * choice becomes an item index, given directly or found by its text, and goes through one bounds
 * check before the control is touched. Both answering functions end by clicking control 1, so the
 * choices have to be made before that click. Nothing is kept here between calls.
 */
#include "platform/host/setup_answers.h"

#include <strings.h>

#include <cstdio>
#include <string>

#include "platform/ddraw/display_drivers.h"
#include "platform/win32/controls.h"

namespace {

// The setup dialog's controls.
constexpr int kDevice = 1000;
constexpr int kMode = 1001;
constexpr int kWindowMode = 1012;
constexpr int kSystemLines = 1015;
constexpr int kSoundOutput = 1023;
constexpr int kMixer = 1025;
constexpr int kOutputRate = 1028;
constexpr int kVolume = 1031;

// The first match wins, with case ignored. A missing control and a missing text both give -1,
// which Choose turns down, so callers pass the result on unchecked.
int FindItem(HWND control, const std::string& text) {
  const ControlState* state = GetControlState(control);
  if (!state) return -1;
  for (size_t i = 0; i < state->items.size(); ++i)
    if (strcasecmp(state->items[i].text.c_str(), text.c_str()) == 0) return static_cast<int>(i);
  return -1;
}

void Choose(HWND dialog, int id, int index, const std::string& what) {
  HWND control = GetDlgItem(dialog, id);
  const ControlState* state = GetControlState(control);
  if (!state || index < 0 || index >= static_cast<int>(state->items.size())) {
    std::fprintf(stderr, "velmora: the setup dialog offers no %s; keeping its own choice\n", what.c_str());
    return;
  }
  ChooseComboItem(control, index);
}

// A list's items and its selection.
int ReadItems(HWND dialog, int id, std::vector<std::string>& texts) {
  const ControlState* state = GetControlState(GetDlgItem(dialog, id));
  if (!state) return -1;
  // Appended without clearing, so the caller's vector should come in empty for indices to match
  // the selection.
  for (const ControlItem& item : state->items) texts.push_back(item.text);
  return state->selection;
}

}  // namespace

// The two controls are looked up before the form is touched, so a false return leaves it as it
// was.
bool ReadSetupForm(HWND dialog, SetupForm& form) {
  if (!GetDlgItem(dialog, kDevice) || !GetDlgItem(dialog, kMode)) return false;
  form.mode = ReadItems(dialog, kMode, form.modes);
  form.output = ReadItems(dialog, kSoundOutput, form.outputs);
  form.volume = ReadItems(dialog, kVolume, form.volumes);
  ReadItems(dialog, kSystemLines, form.systemLines);
  form.window = SendMessageA(GetDlgItem(dialog, kWindowMode), BM_GETCHECK, 0, 0) == BST_CHECKED;
  return true;
}

void AnswerSetupForm(HWND dialog, const SetupForm& form) {
  Choose(dialog, kMode, form.mode, "mode " + std::to_string(form.mode));
  // A click toggles the box, so it is clicked only where its state differs from the form's.
  if (form.window != (SendMessageA(GetDlgItem(dialog, kWindowMode), BM_GETCHECK, 0, 0) == BST_CHECKED))
    ClickControl(GetDlgItem(dialog, kWindowMode));
  Choose(dialog, kSoundOutput, form.output, "sound output " + std::to_string(form.output));
  Choose(dialog, kVolume, form.volume, "volume " + std::to_string(form.volume));
  ClickControl(GetDlgItem(dialog, 1));  // OK
}

void AnswerSetupDialog(HWND dialog, const HostOptions& options) {
  // Anything but the setup dialog (the About box) is just accepted.
  if (GetDlgItem(dialog, kDevice)) {
    // An option left unset (empty text, zero width or rate, negative mixer or volume) keeps the
    // dialog's own choice.
    if (!options.device.empty())
      Choose(dialog, kDevice, FindItem(GetDlgItem(dialog, kDevice), DeviceNameFor(options.device)),
             "device '" + options.device + "'");
    if (options.modeWidth > 0) {
      char mode[64];
      std::snprintf(mode, sizeof mode, "%d x %d x %d", options.modeWidth, options.modeHeight, options.modeBitsPerPixel);
      Choose(dialog, kMode, FindItem(GetDlgItem(dialog, kMode), mode), std::string("mode ") + mode);
    }
    if (options.window && SendMessageA(GetDlgItem(dialog, kWindowMode), BM_GETCHECK, 0, 0) != BST_CHECKED)
      ClickControl(GetDlgItem(dialog, kWindowMode));
    if (!options.sound.empty()) {
      // The position here is the item's index: "winmm" selects item 1. Another name selects
      // nothing and prints nothing.
      const char* const kOutputs[] = {"dsound", "winmm", "a3d", "none"};
      for (int i = 0; i < 4; ++i)
        if (options.sound == kOutputs[i]) Choose(dialog, kSoundOutput, i, "sound output " + options.sound);
    }
    if (options.rate > 0) {
      // Whole thousands only: 44100 gives "44 khz".
      const std::string rate = std::to_string(options.rate / 1000) + " khz";
      Choose(dialog, kOutputRate, FindItem(GetDlgItem(dialog, kOutputRate), rate), "output rate " + rate);
    }
    if (options.mixer >= 0) Choose(dialog, kMixer, options.mixer, "mixer " + std::to_string(options.mixer));
    if (options.volume >= 0) Choose(dialog, kVolume, options.volume, "volume " + std::to_string(options.volume));
  }
  ClickControl(GetDlgItem(dialog, 1));  // OK
}
