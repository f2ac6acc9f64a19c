#pragma once
// What the command line asks of the host. The program itself reads no command line.

#include <string>
#include <vector>

#include "platform/ddraw/picture_aspect.h"
#include "platform/host/host.h"

struct HostOptions {
  bool headless = false;
  bool help = false;
  bool version = false;

  // Demo time from which the run is shown (both hosts); what comes before is computed unseen.
  double start = 0.0;

  // Headless runs.
  double until = 200.0;  // demo seconds
  std::vector<double> shots;
  std::string capturePath;
  std::string outputFolder = ".";

  // Answers for the setup dialog; empty or negative means "as the dialog offers".
  bool window = false;
  int modeWidth = 0, modeHeight = 0, modeBitsPerPixel = 0;
  std::string device;
  std::string sound;  // dsound, winmm, a3d or none
  int rate = 0;
  int mixer = -1;
  int volume = -1;
  bool pressOk = false;

  // How a mode that is not 4:3 shows the picture (both hosts).
  PictureAspect aspect = PictureAspect::Wide;
  // Samples per pixel (0, 2, 4 or 8) and the hardware device's texture anisotropy (0: the scenes' own).
  int antialias = 0;
  int anisotropy = 0;
};

// How a mistake names an option: as the command line spells it (--start) or as a web page's
// address does (start=), whose keys the page hands over as options.
enum class OptionSpelling { kCommandLine, kAddress };
std::string SpellOption(const std::string& option, OptionSpelling spelling);

// Fills options from argv; on a mistake returns false with a message in error.
bool ParseHostOptions(int argc, const char* const* argv, HostOptions& options, std::string& error,
                      OptionSpelling spelling = OptionSpelling::kCommandLine);
// Whether the mode asked for (if any) is among the host's full-screen sizes, which the setup
// dialog lists at 16 and 32 bits; false with a message in error when it is not.
bool CheckModeOffered(const HostOptions& options, const std::vector<HostDisplayMode>& sizes, std::string& error,
                      OptionSpelling spelling = OptionSpelling::kCommandLine);
const char* HostOptionsHelp();

// The options the running program was started with.
const HostOptions& CurrentHostOptions();
void SetCurrentHostOptions(const HostOptions& options);
