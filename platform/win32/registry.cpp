/*
 * Answers registry calls from a text file. Opening a key only builds its path and does not look in
 * the file, so a key that does not exist is noticed at the first query. Each query reads the file
 * again from the top and takes the first match. A key from RegOpenKeyExA belongs to the caller
 * until RegCloseKey deletes it.
 */
#include "platform/win32/registry.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

struct RegistryKeyObject {
  std::string path;  // e.g. HKEY_LOCAL_MACHINE\Software\Microsoft\DirectX
};

namespace {

// Relative paths in the environment are passed over. With no absolute one the result is empty, and
// lookups then find nothing.
std::string RegistryFilePath() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
    return std::string(config) + "/velmora/registry";
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::string(home) + "/.config/velmora/registry";
  return {};
}

// The roots are fixed numbers dressed as pointers: they may be compared but not dereferenced, so
// the query and close calls test for them first.
const char* RootName(HKEY root) {
  if (root == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
  if (root == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
  return nullptr;
}

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Finds the value "key\name" in the registry file.
bool FindValue(const std::string& keyPath, const char* name, std::string& value) {
  const std::string file = RegistryFilePath();
  if (file.empty()) return false;
  std::ifstream in(file);
  // A null name leaves the path ending in a backslash, which matches a line such as "key\=text".
  const std::string wanted = keyPath + "\\" + (name ? name : "");
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // Only the first equals sign divides the line, so values may contain more of them.
    const size_t equals = line.find('=');
    if (equals == std::string::npos || !SameText(line.substr(0, equals), wanted)) continue;
    value = line.substr(equals + 1);
    return true;
  }
  return false;
}

}  // namespace

LONG RegOpenKeyExA(HKEY root, const char* subKey, DWORD, DWORD access, HKEY* key) {
  if (!key) return ERROR_ACCESS_DENIED;
  *key = nullptr;
  const char* rootName = RootName(root);
  if (!rootName) return ERROR_FILE_NOT_FOUND;
  if (access & ~KEY_READ) return ERROR_ACCESS_DENIED;  // nothing here can be changed
  std::string path = rootName;
  if (subKey && subKey[0]) path += std::string("\\") + subKey;
  *key = new RegistryKeyObject{path};
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  if (!key || RootName(key)) return ERROR_FILE_NOT_FOUND;
  std::string value;
  if (!FindValue(key->path, valueName, value)) return ERROR_FILE_NOT_FOUND;
  if (type) *type = REG_SZ;
  const DWORD needed = static_cast<DWORD>(value.size() + 1);
  if (!size) return data ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
  if (!data) {
    *size = needed;
    return ERROR_SUCCESS;
  }
  // A short buffer is left untouched and the needed size reported: "abc" needs 4 bytes.
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, value.c_str(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (!key || RootName(key)) return ERROR_FILE_NOT_FOUND;
  delete key;
  return ERROR_SUCCESS;
}
