// Starting the program with options it cannot carry out: one line saying why, and an exit code
// that says it failed, before any of the run's work is done. A capture that fails during the
// run: the same, and nothing half-written left behind.

#include "platform/host/run_host.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/win32/clock.h"
#include "support/temporary_folder.h"

namespace {

bool entered = false;
int Entry(HINSTANCE, HINSTANCE, char*, int) {
  entered = true;
  return 0;
}

struct Outcome {
  int exitCode;
  std::string message;
};

// A program whose run lasts a quarter of a second: sixteen captured frames.
int ShortRun(HINSTANCE, HINSTANCE, char*, int) {
  entered = true;
  Sleep(250);
  return 0;
}

Outcome Start(std::vector<std::string> words, ProgramEntry entry = Entry) {
  words.insert(words.begin(), "velmora");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  entered = false;
  testing::internal::CaptureStderr();
  const int exitCode = RunHost(static_cast<int>(words.size()), argv.data(), entry);
  return {exitCode, testing::internal::GetCapturedStderr()};
}

// PATH for one test.
class PathSetting {
 public:
  explicit PathSetting(const std::string& value) : previous(std::getenv("PATH") ? std::getenv("PATH") : "") {
    setenv("PATH", value.c_str(), 1);
  }
  ~PathSetting() { setenv("PATH", previous.c_str(), 1); }

 private:
  std::string previous;
};

TEST(HostRun, RefusesWhatItCannotDoBeforeStarting) {
  TemporaryFolder scratch;
  const std::string folder = scratch.path;
  const std::string missing = folder + "/missing";
  const std::string noPrograms = folder + "/no-programs";
  std::filesystem::create_directory(noPrograms);

  struct Case {
    std::vector<std::string> words;
    std::string path;  // PATH for the run; empty keeps the machine's
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      {{"--headless", "--out", missing, "--shots", "0.5", "--until", "1"}, "", 1,
       "velmora: cannot write shots: the folder " + missing + " does not exist\n"},
      {{"--headless", "--capture", missing + "/x.mp4", "--until", "1"}, "", 1,
       "velmora: cannot capture to " + missing + "/x.mp4: the folder " + missing + " does not exist\n"},
      {{"--headless", "--capture", missing + "/frames", "--until", "1"}, "", 1,
       "velmora: cannot capture to " + missing + "/frames: the folder " + missing + " does not exist\n"},
      {{"--headless", "--capture", folder + "/demo.avi"}, "", 1,
       "velmora: cannot capture to " + folder +
           "/demo.avi: .avi is not a format it writes (.mp4, .mkv, .webm, or a folder name without a suffix)\n"},
      {{"--headless", "--capture", folder + "/demo.MKV"}, noPrograms, 1,
       "velmora: cannot capture to " + folder + "/demo.MKV: ffmpeg, which encodes the video, is not installed\n"},
      {{"--frobnicate"}, "", 2, "velmora: unknown option '--frobnicate'\nTry 'velmora --help'.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + (c.words.size() > 2 ? c.words[2] : ""));
    PathSetting path(c.path.empty() ? std::getenv("PATH") : c.path);
    const Outcome outcome = Start(c.words);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_FALSE(entered);
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// The dialog lists the host's sizes at 16 and 32 bits; a mode it does not list would have been
// replaced by its own choice without a word.
TEST(HostRun, RefusesAModeTheSetupDialogDoesNotList) {
  struct Case {
    std::string mode;
    std::string beginning;
  };
  const Case cases[] = {
      {"1000x700x16", "velmora: --mode wants a size the setup dialog offers here (640x480, 800x600, 1024x768, "},
      {"1024x768x24", "velmora: --mode wants WIDTHxHEIGHTxBITS with 16 or 32 bits, "},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Start({"--headless", "--ok", "--mode", c.mode, "--until", "1"});
    EXPECT_EQ(outcome.exitCode, 2) << c.mode;
    EXPECT_EQ(outcome.message.rfind(c.beginning, 0), 0u) << outcome.message;
    const std::string ending = "not '" + c.mode + "'\nTry 'velmora --help'.\n";
    EXPECT_TRUE(outcome.message.ends_with(ending)) << outcome.message;
    EXPECT_FALSE(entered) << c.mode;
  }
}

// The permission bits do not stop the superuser, so only others see this refusal.
TEST(HostRun, RefusesAShotsFolderItCannotWriteInto) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
  TemporaryFolder scratch;
  const std::string locked = scratch.path + "/locked";
  std::filesystem::create_directory(locked);
  chmod(locked.c_str(), 0500);
  const Outcome outcome = Start({"--headless", "--out", locked, "--shots", "1"});
  chmod(locked.c_str(), 0700);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.message, "velmora: cannot write shots: the folder " + locked + " is not writable\n");
}

// Stand-ins for ffmpeg, so that each way it can fail happens every time. Two runs take the
// frames and the music ("-f s16le") on their standard input ("-i -"); the last joins pictures and
// music into its last argument.
constexpr char kEncodesAndJoins[] =
    "for last; do :; done\n"
    "case \" $* \" in *\" -i - \"*) cat >/dev/null ;; *) echo video >\"$last\" ;; esac\n";
constexpr char kEndsAtOnce[] = "exit 0\n";
constexpr char kCannotEncode[] = "cat >/dev/null\nexit 1\n";
constexpr char kCannotEncodeMusic[] =
    "for last; do :; done\n"
    "case \" $* \" in *\" -f s16le \"*) cat >/dev/null; exit 1 ;; *\" -i - \"*) cat >/dev/null ;; *) echo video >\"$last\" ;; esac\n";
constexpr char kJoinsHalf[] =
    "for last; do :; done\n"
    "case \" $* \" in *\" -i - \"*) cat >/dev/null ;; *) echo half >\"$last\"; exit 1 ;; esac\n";

// Every file and folder under root but the stand-in's, as paths from root.
std::vector<std::string> Contents(const std::filesystem::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = std::filesystem::relative(entry.path(), root).string();
    if (name.rfind("bin", 0) != 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HostRun, ReportsACaptureThatFailsDuringTheRunAndLeavesNoPartOfIt) {
  struct Case {
    const char* what;
    const char* ffmpeg;         // the stand-in's script
    std::string capture;        // in the scratch folder
    std::string full;           // a file of the capture made to fail as on a full disk
    int exitCode;
    std::string message;        // with @ for the scratch folder
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"video written", kEncodesAndJoins, "demo.mp4", "", 0,
       "velmora: wrote @/demo.mp4 (0.3 s, 16 frames, captured at S× real time)\n", {"demo.mp4"}},
      {"encoder ends before the frames do", kEndsAtOnce, "demo.mp4", "", 1,
       "velmora: capture failed: ffmpeg ended (exit code 0) before it took every frame of @/demo.mp4; nothing was "
       "written to @/demo.mp4\n",
       {}},
      {"encoder fails", kCannotEncode, "demo.mkv", "", 1,
       "velmora: capture failed: ffmpeg could not encode the pictures of @/demo.mkv (exit code 1); nothing was written "
       "to @/demo.mkv\n",
       {}},
      {"music encoder fails", kCannotEncodeMusic, "demo.mp4", "", 1,
       "velmora: capture failed: ffmpeg could not encode the music of @/demo.mp4 (exit code 1); nothing was written "
       "to @/demo.mp4\n",
       {}},
      {"joining fails half-way", kJoinsHalf, "demo.webm", "", 1,
       "velmora: capture failed: ffmpeg could not join the pictures and the music into @/demo.webm (exit code 1); "
       "removed the partial video @/demo.partial.webm\n",
       {}},
      {"a frame meets a full disk", kEncodesAndJoins, "frames", "frames/frame-000003.png", 1,
       "velmora: capture failed: could not write @/frames/frame-000003.png (No space left on device); removed the "
       "frames and music written so far into @/frames\n",
       {"frames"}},
      {"the music meets a full disk", kEncodesAndJoins, "frames", "frames/music.wav", 1,
       "velmora: capture failed: could not write @/frames/music.wav (No space left on device); removed the frames and "
       "music written so far into @/frames\n",
       {"frames"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryFolder scratch;
    const std::filesystem::path bin = scratch.path + "/bin";
    std::filesystem::create_directory(bin);
    std::ofstream(bin / "ffmpeg") << "#!/bin/sh\n" << c.ffmpeg;
    std::filesystem::permissions(bin / "ffmpeg", std::filesystem::perms::owner_all);
    if (!c.full.empty()) {
      std::filesystem::create_directories(std::filesystem::path(scratch.path + "/" + c.full).parent_path());
      std::filesystem::create_symlink("/dev/full", scratch.path + "/" + c.full);
    }
    PathSetting path(bin.string() + ":" + std::getenv("PATH"));

    const Outcome outcome = Start({"--headless", "--window", "--capture", scratch.path + "/" + c.capture}, ShortRun);
    EXPECT_TRUE(entered);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    std::string message;
    for (const char letter : c.message) message += letter == '@' ? scratch.path : std::string(1, letter);
    // The speed depends on the machine.
    EXPECT_EQ(std::regex_replace(outcome.message, std::regex("at [0-9.]+× real time"), "at S× real time"), message);
    EXPECT_EQ(Contents(scratch.path), c.left);
  }
}

}  // namespace
