#pragma once
// Files, temporary files and ending the process.

#include "platform/win32/win32_types.h"

struct FileObject;
using HANDLE = FileObject*;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(-1);

constexpr DWORD MAX_PATH = 260;

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;

// The temporary folder with a trailing '/'; returns its length, 0 if it does not fit.
DWORD GetTempPathA(DWORD bufferLength, char* buffer);
// Creates a new, empty file in folder that only this user can read or write, named after
// the first three characters of prefix, an unpredictable number and ".TMP", and leaves its
// path in name (MAX_PATH characters). Returns the number used, 0 on failure.
UINT GetTempFileNameA(const char* folder, const char* prefix, UINT unique, char* name);

// Never follows a symbolic link at path; files it creates are readable by this user only.
HANDLE CreateFileA(const char* path, DWORD access, DWORD shareMode, void* security, DWORD disposition,
                   DWORD attributes, HANDLE templateFile);
BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* written, void* overlapped);
BOOL ReadFile(HANDLE file, void* data, DWORD size, DWORD* read, void* overlapped);
BOOL CloseHandle(HANDLE file);
BOOL DeleteFileA(const char* path);

// Ends the process at once with this exit code, after what was printed has been written out.
[[noreturn]] void ExitProcess(UINT exitCode);
