#pragma once
// Embedded data handed to file-reading loaders through short-lived temporary files.

#include "assets/mesh_file.h"
#include "platform/win32/win32_types.h"

// Copies the RT_RCDATA resource `name` into a new temporary file in `folder` and leaves its
// path in `nameBuffer` (MAX_PATH characters). Returns only on success: otherwise it prints
// `missingMessage` (no such resource, or an empty one) or `writeFailureMessage` and ends the
// process with exit code 1.
void StageResource(const char* name, const char* prefix, const char* folder, char* nameBuffer,
                   const char* missingMessage, const char* writeFailureMessage);

// Loads the embedded X file `name` into file. Returns what the loader said; a file the loader
// refused is left empty.
HRESULT LoadMeshResource(const char* name, MeshFile& file);
