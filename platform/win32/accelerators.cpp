/*
 * Turns text accelerator resources into key tables and matches key messages against them. Each
 * line of a resource holds a key, then a command number and optionally the word ALT, in either
 * order; lines starting with '#' are skipped. LoadAcceleratorsA parses a resource once and hands
 * out the cached table, which TranslateAcceleratorA searches for each key press, sending the
 * window a WM_COMMAND for the first match.
 */
#include <cctype>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/resources.h"
#include "platform/win32/window_system.h"

struct AcceleratorTable {
  std::vector<ACCEL> entries;
};

namespace {

// A key is a letter or digit ("X"), or a virtual-key number ("0x1B").
bool ParseKey(const std::string& word, WORD& key) {
  // A single digit is the key itself, not a number: "5" gives 0x35, the character code.
  if (word.size() == 1 && std::isalnum(static_cast<unsigned char>(word[0]))) {
    key = static_cast<WORD>(std::toupper(static_cast<unsigned char>(word[0])));
    return true;
  }
  try {
    size_t used = 0;
    // Base 0 lets the prefix choose the base, so "0x1B" gives 27 and "010" gives 8.
    const unsigned long value = std::stoul(word, &used, 0);
    if (used != word.size() || value > 0xFF) return false;
    key = static_cast<WORD>(value);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

HACCEL LoadAcceleratorsA(HINSTANCE instance, const char* name) {
  const HRSRC resource = FindResourceA(instance, name, RT_ACCELERATOR);
  if (!resource) return nullptr;
  // Tables loaded from resources live until the program ends; each is read once.
  static std::map<HRSRC, std::unique_ptr<AcceleratorTable>> loaded;
  if (const auto found = loaded.find(resource); found != loaded.end()) return found->second.get();
  const auto* data = static_cast<const char*>(LockResource(LoadResource(instance, resource)));
  std::istringstream lines(std::string(data, SizeofResource(instance, resource)));

  auto* table = (loaded[resource] = std::make_unique<AcceleratorTable>()).get();
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string keyWord, word;
    if (!(words >> keyWord) || keyWord[0] == '#') continue;
    ACCEL entry{FVIRTKEY, 0, 0};
    bool valid = ParseKey(keyWord, entry.key);
    while (valid && words >> word) {
      if (word == "ALT") {
        entry.fVirt |= FALT;
      } else {
        try {
          entry.cmd = static_cast<WORD>(std::stoul(word));
        } catch (...) {
          valid = false;
        }
      }
    }
    // A line without a command leaves cmd at 0 and is dropped.
    if (valid && entry.cmd != 0) table->entries.push_back(entry);
  }
  return table;
}

int TranslateAcceleratorA(HWND window, HACCEL table, MSG* message) {
  if (!table || !message || !IsWindow(window)) return 0;
  if (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN) return 0;
  const bool altHeld = (message->lParam & KF_ALTDOWN_FLAG) != 0;
  for (const ACCEL& entry : table->entries) {
    // Alt must match both ways: an ALT entry needs it held, a plain one needs it up.
    if (entry.key != message->wParam || ((entry.fVirt & FALT) != 0) != altHeld) continue;
    SendMessageA(window, WM_COMMAND, entry.cmd | (1u << 16), 0);
    return 1;
  }
  return 0;
}
