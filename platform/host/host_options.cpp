/*
 * Turns command-line words into a HostOptions and keeps the copy the rest of the program reads.
 * ParseHostOptions walks the arguments once and hands most values to small parsers that only
 * answer true or false; it words the errors itself. CheckModeOffered is a separate, later step
 * because it needs a host's sizes, and RunHost makes its host from the parsed options. Nothing
 * parsed shows through CurrentHostOptions until SetCurrentHostOptions is called. Messages name
 * options through SpellOption, so one parser serves both a command line and a web address.
 */
#include "platform/host/host_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/host/start_point.h"

namespace {

HostOptions Current;

// The whole text must be a number: strtod stops at the first character it cannot use, and anything
// left there fails the test on end. Empty text is refused first, because strtod would leave end on
// the terminator and it would pass as 0. strtod also reads "inf" and "nan", which isfinite turns
// away. The value is overwritten even when the answer is false.
bool ParseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && *end == '\0' && std::isfinite(value);
}

// Goes through a double, so "4.8e4" is as good as "48000" while "2.5" fails the floor test. The
// range is tested before the cast, which keeps the cast within what an int can hold. On failure
// the value keeps what it had.
bool ParseInteger(const std::string& text, int low, int high, int& value) {
  double number = 0;
  if (!ParseNumber(text, number) || number != std::floor(number) || number < low || number > high) return false;
  value = static_cast<int>(number);
  return true;
}

// The trailing %c catches leftovers: "1024x768x16" fills three fields and passes, "1024x768x16x"
// fills four and "1024x768" two, and both fail. The options are written only after every check has
// passed, so a bad mode leaves the earlier one whole.
bool ParseMode(const std::string& text, HostOptions& options) {
  int width = 0, height = 0, bits = 0;
  char rest = 0;
  if (std::sscanf(text.c_str(), "%dx%dx%d%c", &width, &height, &bits, &rest) != 3) return false;
  if (width <= 0 || height <= 0 || (bits != 16 && bits != 32)) return false;
  options.modeWidth = width;
  options.modeHeight = height;
  options.modeBitsPerPixel = bits;
  return true;
}

bool ParseShots(const std::string& text, std::vector<double>& shots) {
  size_t start = 0;
  // The loop also runs when start equals the size, so that a trailing comma is noticed: "1,2,"
  // leaves start at 4, the item is empty and ParseNumber refuses it. Times are appended as they
  // are read, so a second --shots adds to the first, and a failure leaves the earlier times in the
  // list.
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    double time = 0;
    if (!ParseNumber(item, time) || time < 0) return false;
    shots.push_back(time);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return !shots.empty();
}

bool ParseAspect(const std::string& text, PictureAspect& aspect) {
  if (text == "wide")
    aspect = PictureAspect::Wide;
  else if (text == "4:3")
    aspect = PictureAspect::FourByThree;
  else if (text == "stretch")
    aspect = PictureAspect::Stretch;
  else
    return false;
  return true;
}

// The setup dialog lists its rates by their thousands: 48, 44, 22, 11 and 8 khz.
bool DialogOffersRate(int hertz) {
  // Integer division drops the hundreds: 44100 gives 44, 22050 gives 22 and 11025 gives 11.
  for (const int kiloHertz : {48, 44, 22, 11, 8})
    if (hertz / 1000 == kiloHertz) return true;
  return false;
}

// The options that take no value.
bool IsFlag(const std::string& option) {
  // Serves only the message for a stray word after a flag. A new option without a value needs an
  // entry here as well as its branch in ParseHostOptions.
  for (const char* flag : {"--headless", "--help", "-h", "--version", "--window", "--ok"})
    if (option == flag) return true;
  return false;
}

}  // namespace

// The defaults and ranges in this text are typed by hand. They repeat the initial values in
// HostOptions (200 for --until, "." for --out) and the limits checked in ParseHostOptions, so a
// change there needs one here.
const char* HostOptionsHelp() {
  return "usage: velmora [options]\n"
         "\n"
         "  (no options)               setup dialog, loading screen, demo\n"
         "  --start SECONDS            show the demo from this demo time on, at most 600; what comes\n"
         "                             before is computed unseen, the music starts at the same moment\n"
         "  --aspect wide|4:3|stretch  a mode wider than 4:3 shows more of the scene to the sides\n"
         "                             (wide, the default), the 4:3 picture between black bars,\n"
         "                             or the 4:3 picture stretched over the mode\n"
         "  --antialias 0|2|4|8        samples per pixel for smoother edges (default 0: one)\n"
         "  --anisotropy N             the hardware device's texture filter at up to N samples\n"
         "                             where its GL offers it (default: the scenes' own)\n"
         "  --headless                 run without a display on a virtual clock\n"
         "    --until SECONDS          demo time at which the run ends (default 200)\n"
         "    --shots T1,T2,...        write the frame shown at these demo times as PNG\n"
         "    --capture PATH           write every frame and the music: a video file via ffmpeg\n"
         "                             (.mp4 .mkv .webm), or a folder of PNG frames and a WAV file\n"
         "    --out DIR                where shots go, an existing folder (default .)\n"
         "  setup dialog choices:\n"
         "    --window                 render in a window instead of full screen\n"
         "    --mode WxHxBPP           full-screen mode the dialog lists, e.g. 1024x768x16 or x32\n"
         "    --device NAME            3D device: hardware, software or a name the dialog lists\n"
         "    --sound dsound|winmm|a3d|none\n"
         "    --rate HZ                sound output rate\n"
         "    --mixer N                sound mixer, 0 to 7 as the dialog lists them\n"
         "    --volume 0..255          master volume\n"
         "    --ok                     press OK without showing the dialog\n"
         "  --help, -h                 this text\n"
         "  --version                  the program's version\n"
         "\n"
         "keys: Escape or Alt+X ends the demo.\n"
         "\n"
         "files: the music, Traumati.xm, is looked for in the folder the program starts in, then\n"
         "  beside the program, in generated/ beside it (its build folder), and in share/velmora\n"
         "  beside the program's folder (an installed program). Settings are read (never written)\n"
         "  from $XDG_CONFIG_HOME/velmora/registry, or ~/.config/velmora/registry.\n"
         "\n"
         "exit status: 0 when the demo ran and ended (or the dialog was cancelled), 1 when what\n"
         "  was asked could not be done (shots or a capture not written, no display could be\n"
         "  opened), 2 for a mistake in the options.\n"
         "\n"
         "examples:\n"
         "  velmora                                         play\n"
         "  velmora --window --ok                           play in a window, no dialog\n"
         "  velmora --headless --capture demo.mp4           record a video of the whole demo\n"
         "  velmora --headless --start 150 --until 152 --shots 151 --out shots\n"
         "                                                  take a shot at 151 s\n"
         "\n"
         "See velmora(6).\n";
}

// In the address spelling "--start" becomes "start=". Searching backwards from position 0 tests
// for the prefix alone, so "-h", which lacks the double dash, keeps its dash and becomes "-h=".
std::string SpellOption(const std::string& option, OptionSpelling spelling) {
  if (spelling == OptionSpelling::kCommandLine) return option;
  return (option.rfind("--", 0) == 0 ? option.substr(2) : option) + "=";
}

// Starts at 1 to pass over the program's name. Fields are filled as the words are met, so after a
// false return the options may be partly changed and should not be used. When an option is
// repeated the last value wins, except for --shots, which collects.
bool ParseHostOptions(int argc, const char* const* argv, HostOptions& options, std::string& error,
                      OptionSpelling spelling) {
  const auto named = [spelling](const std::string& option) { return SpellOption(option, spelling); };
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // Takes the next word whatever it looks like, so "--device --ok" asks for a device called
    // "--ok". Moving i forward keeps the loop from reading the value as an option of its own.
    const auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = named(option) + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string text;
    if (option == "--headless") {
      options.headless = true;
    } else if (option == "--help" || option == "-h") {
      options.help = true;
    } else if (option == "--version") {
      options.version = true;
    } else if (option == "--window") {
      options.window = true;
    } else if (option == "--ok") {
      options.pressOk = true;
    } else if (option == "--start") {
      if (!value(text)) return false;
      if (!ParseNumber(text, options.start) || options.start < 0) {
        error = named("--start") + " wants a number of seconds, not '" + text + "'";
        return false;
      }
      if (options.start > StartPoint::kLatestSeconds) {
        // The cast is for the message: to_string on a double would print six decimals.
        error = named("--start") + " takes at most " + std::to_string(static_cast<int>(StartPoint::kLatestSeconds)) +
                " seconds, not '" + text + "'";
        return false;
      }
    } else if (option == "--until") {
      if (!value(text)) return false;
      if (!ParseNumber(text, options.until) || options.until < 0) {
        error = named("--until") + " wants a number of seconds, not '" + text + "'";
        return false;
      }
    } else if (option == "--shots") {
      if (!value(text)) return false;
      if (!ParseShots(text, options.shots)) {
        error = named("--shots") + " wants times in seconds separated by commas, not '" + text + "'";
        return false;
      }
    } else if (option == "--capture") {
      if (!value(options.capturePath)) return false;
    } else if (option == "--out") {
      if (!value(options.outputFolder)) return false;
    } else if (option == "--mode") {
      if (!value(text)) return false;
      if (!ParseMode(text, options)) {
        error = named("--mode") + " wants WIDTHxHEIGHTxBITS with 16 or 32 bits, e.g. 1024x768x16, not '" + text + "'";
        return false;
      }
    } else if (option == "--aspect") {
      if (!value(text)) return false;
      if (!ParseAspect(text, options.aspect)) {
        error = named("--aspect") + " wants wide, 4:3 or stretch, not '" + text + "'";
        return false;
      }
    } else if (option == "--antialias") {
      if (!value(text)) return false;
      // A power of two shares no bit with the number below it: 4 & 3 is 0 and passes, 6 & 5 is 4
      // and fails. Zero passes as well, but so would 1, which needs its own test.
      if (!ParseInteger(text, 0, 8, options.antialias) || (options.antialias & (options.antialias - 1)) ||
          options.antialias == 1) {
        error = named("--antialias") + " wants 0, 2, 4 or 8, not '" + text + "'";
        return false;
      }
    } else if (option == "--anisotropy") {
      if (!value(text)) return false;
      if (!ParseInteger(text, 1, 16, options.anisotropy)) {
        error = named("--anisotropy") + " wants a number from 1 to 16, not '" + text + "'";
        return false;
      }
    } else if (option == "--device") {
      // Any text is accepted as a device name at this point, unlike the sound below, which must
      // match a fixed list.
      if (!value(options.device)) return false;
    } else if (option == "--sound") {
      if (!value(options.sound)) return false;
      if (options.sound != "dsound" && options.sound != "winmm" && options.sound != "a3d" && options.sound != "none") {
        error = named("--sound") + " wants dsound, winmm, a3d or none, not '" + options.sound + "'";
        return false;
      }
    } else if (option == "--rate") {
      if (!value(text)) return false;
      // ParseInteger must come first, since it stores the rate that DialogOffersRate then reads.
      // The upper bound is 48999 because that is the last number whose thousands are 48.
      if (!ParseInteger(text, 8000, 48999, options.rate) || !DialogOffersRate(options.rate)) {
        error = named("--rate") + " wants one of the setup dialog's rates, 48000, 44100, 22050, 11025 or 8000 Hz, not '" +
                text + "'";
        return false;
      }
    } else if (option == "--mixer") {
      if (!value(text)) return false;
      if (!ParseInteger(text, 0, 7, options.mixer)) {
        error = named("--mixer") + " wants a number from 0 to 7, not '" + text + "'";
        return false;
      }
    } else if (option == "--volume") {
      if (!value(text)) return false;
      if (!ParseInteger(text, 0, 255, options.volume)) {
        error = named("--volume") + " wants a number from 0 to 255, not '" + text + "'";
        return false;
      }
    } else if (i > 1 && IsFlag(argv[i - 1]) && option.rfind('-', 0) != 0) {
      // Gives a clearer message for a word that follows a flag: "--ok 5" is told that --ok takes
      // no value, while the 5 in "--rate 8000 5" is an unknown option.
      error = named(argv[i - 1]) + " takes no value, not '" + option + "'";
      return false;
    } else {
      error = "unknown option '" + named(option) + "'";
      return false;
    }
  }
  // Checked after the loop because the two options may come in either order. The default end
  // counts too: "--headless --start 200" alone fails, as 200 is not later than 200.
  if (options.headless && options.start > 0 && options.until <= options.start) {
    error = named("--until") + " must be later than " + named("--start");
    return false;
  }
  return true;
}

bool CheckModeOffered(const HostOptions& options, const std::vector<HostDisplayMode>& sizes, std::string& error,
                      OptionSpelling spelling) {
  // A width of 0 means no mode was asked for; ParseMode stores only positive sizes.
  if (options.modeWidth <= 0) return true;
  std::string offered;
  for (const HostDisplayMode& size : sizes) {
    // Only the size is compared, since ParseMode has already limited the depth to 16 or 32 bits.
    if (size.width == options.modeWidth && size.height == options.modeHeight) return true;
    offered += (offered.empty() ? "" : ", ") + std::to_string(size.width) + "x" + std::to_string(size.height);
  }
  error = SpellOption("--mode", spelling) + " wants a size the setup dialog offers here (" + offered +
          ") at 16 or 32 bits, not '" + std::to_string(options.modeWidth) + "x" + std::to_string(options.modeHeight) +
          "x" + std::to_string(options.modeBitsPerPixel) + "'";
  return false;
}

// Returns a reference to the stored copy, so a later SetCurrentHostOptions changes what its
// holders see.
const HostOptions& CurrentHostOptions() { return Current; }

void SetCurrentHostOptions(const HostOptions& options) { Current = options; }
