#pragma once
// Answers the program's setup dialog from the command line, by driving its controls the way a
// person's clicks would, then pressing OK.

#include <string>
#include <vector>

#include "platform/host/host_options.h"
#include "platform/win32/window_system.h"

void AnswerSetupDialog(HWND dialog, const HostOptions& options);

// The setup dialog's choices that mean something where the host shows them as a form of its own
// (a web page): the lists with their current selections, the window check box and the system lines.
struct SetupForm {
  std::vector<std::string> modes, outputs, volumes, systemLines;
  int mode = -1, output = -1, volume = -1;
  bool window = false;
};

// False for any other dialog.
bool ReadSetupForm(HWND dialog, SetupForm& form);
// Makes the form's choices on the dialog's controls, as a person's clicks would, then presses OK.
void AnswerSetupForm(HWND dialog, const SetupForm& form);
