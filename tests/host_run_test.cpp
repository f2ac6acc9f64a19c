// Starting the program with options it cannot carry out: one line saying why, and an exit code
// that says it failed, before any of the run's work is done.

#include "platform/host/run_host.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

Outcome Start(std::vector<std::string> words) {
  words.insert(words.begin(), "velmora");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  entered = false;
  testing::internal::CaptureStderr();
  const int exitCode = RunHost(static_cast<int>(words.size()), argv.data(), Entry);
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

}  // namespace
