#pragma once
// A read-only registry: values come from the text file $XDG_CONFIG_HOME/velmora/registry
// (~/.config/velmora/registry when XDG_CONFIG_HOME is not set), one per line:
//   HKEY_LOCAL_MACHINE\Software\Microsoft\DirectX\DXSDK Samples Path=/some/folder
// Key paths and value names compare without regard to case; lines starting with # are skipped.

#include "platform/win32/win32_types.h"

struct RegistryKeyObject;
using HKEY = RegistryKeyObject*;
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(0x80000001u);
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(0x80000002u);

constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD REG_SZ = 1;
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_MORE_DATA = 234;

LONG RegOpenKeyExA(HKEY root, const char* subKey, DWORD options, DWORD access, HKEY* key);
// Strings come back with their terminator; size is in bytes, in and out.
LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegCloseKey(HKEY key);
