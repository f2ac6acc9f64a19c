/*
 * Looks for reasons why a run's files could not be written, without creating any of them.
 * CheckRunOutputs tests the shots folder first and then the capture's suffix, folder and encoder,
 * and reports only the first problem found.
 */
#include "platform/host/output_checks.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace {

namespace fs = std::filesystem;

// Creating a file in a folder takes search permission as well as write permission.
bool Writable(const fs::path& folder) { return access(folder.c_str(), W_OK | X_OK) == 0; }

// Empty when the folder exists and can be written into, else why not.
std::string FolderProblem(const fs::path& folder) {
  std::error_code ignored;
  if (!fs::is_directory(folder, ignored)) return "the folder " + folder.string() + " does not exist";
  if (!Writable(folder)) return "the folder " + folder.string() + " is not writable";
  return "";
}

// Walks the PATH entries in order, as a shell would, and stops at the first match.
bool OnPath(std::string_view program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string_view folders(path);
  while (!folders.empty()) {
    // Without another colon find returns npos, which min cuts down to the rest of the text.
    const std::size_t end = std::min(folders.find(':'), folders.size());
    // An empty entry, as between the colons of "/bin::/usr/bin", stands for the current folder.
    const fs::path folder(std::string(folders.substr(0, end)).empty() ? "." : std::string(folders.substr(0, end)));
    const fs::path candidate = folder / program;
    // Folders usually carry the execute bit too, so access alone would accept one named like the
    // program.
    if (access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate)) return true;
    folders.remove_prefix(std::min(end + 1, folders.size()));
  }
  return false;
}

std::string Lowercase(std::string text) {
  // Taken as unsigned char because tolower is undefined for negative values other than EOF.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

bool CheckRunOutputs(const HostOptions& options, std::string& error) {
  if (!options.shots.empty()) {
    const std::string problem = FolderProblem(options.outputFolder);
    if (!problem.empty()) {
      error = "cannot write shots: " + problem;
      return false;
    }
  }
  if (options.capturePath.empty()) return true;

  const fs::path capture(options.capturePath);
  const std::string suffix = Lowercase(capture.extension().string());
  const bool video = suffix == ".mp4" || suffix == ".mkv" || suffix == ".webm";
  if (!video && !suffix.empty()) {
    error = "cannot capture to " + options.capturePath + ": " + suffix +
            " is not a format it writes (.mp4, .mkv, .webm, or a folder name without a suffix)";
    return false;
  }
  // A video is written into its folder; a folder of frames is made inside its parent.
  const fs::path parent = capture.has_parent_path() ? capture.parent_path() : fs::path(".");
  std::error_code ignored;
  // A frames folder that already exists must itself be writable; one still to be made needs only a
  // writable parent.
  const bool existingFolder = !video && fs::is_directory(capture, ignored);
  const std::string problem = FolderProblem(existingFolder ? capture : parent);
  if (!problem.empty()) {
    error = "cannot capture to " + options.capturePath + ": " + problem;
    return false;
  }
  if (video && !OnPath("ffmpeg")) {
    error = "cannot capture to " + options.capturePath + ": ffmpeg, which encodes the video, is not installed";
    return false;
  }
  return true;
}
