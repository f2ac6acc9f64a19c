/*
 * Copies data embedded in the executable to a temporary file so that loaders which accept only a
 * path can read it. LoadMeshResource stages the resource, loads the mesh from the resulting path
 * and deletes the file; staging failures end the process, while loader errors are returned.
 */
#include "assets/resource_staging.h"

#include <cstdio>

#include "platform/win32/files.h"
#include "platform/win32/resources.h"

namespace {

constexpr UINT kFailureExitCode = 1;

[[noreturn]] void Fail(const char* message) {
  std::printf("%s", message);
  ExitProcess(kFailureExitCode);
}

}  // namespace

void StageResource(const char* name, const char* prefix, const char* folder, char* nameBuffer,
                   const char* missingMessage, const char* writeFailureMessage) {
  const HMODULE module = GetModuleHandleA(nullptr);
  const HRSRC resource = FindResourceA(module, name, RT_RCDATA);
  const DWORD size = SizeofResource(module, resource);
  if (!resource || size == 0) Fail(missingMessage);
  const HGLOBAL loaded = LoadResource(module, resource);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) Fail(missingMessage);

  nameBuffer[0] = '\0';
  GetTempFileNameA(folder, prefix, 0, nameBuffer);
  // GetTempFileNameA, given 0 as its number, has already created the file under a unique name, so
  // this opens and truncates an existing one.
  const HANDLE file = CreateFileA(nameBuffer, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY,
                                  nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail(writeFailureMessage);
  DWORD written = 0;
  WriteFile(file, data, size, &written, nullptr);
  // The handle was opened without sharing, so it must be closed before a loader can open the path.
  CloseHandle(file);
}

HRESULT LoadMeshResource(const char* name, MeshFile& file) {
  static char path[MAX_PATH];
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  StageResource(name, "mesh", folder, path, "Error: Can't get the sound resource\n",
                "Error: Can't write sound data.dat\n");
  const HRESULT status = LoadMeshFile(file, path);
  // Runs whether or not loading succeeded; LoadMeshFile has released its reader objects by then.
  DeleteFileA(path);
  return status;
}
