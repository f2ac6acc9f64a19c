/*
 * Win32-style file calls carried out on POSIX descriptors. CreateFileA makes a heap object around
 * one descriptor, WriteFile and ReadFile work through it, and CloseHandle ends both. A temporary
 * file takes three calls in order: GetTempPathA gives the folder, GetTempFileNameA creates an
 * empty file there and closes it, and CreateFileA opens it again by name.
 */
#include "platform/win32/files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

struct FileObject {
  int descriptor;
};

namespace {

constexpr int kCreateAttempts = 100;

// A result of 0 stands for failure, so GetTempFileNameA spends an attempt on it and draws again.
std::uint32_t UnpredictableNumber() {
  std::uint32_t number = 0;
#if defined(__EMSCRIPTEN__)
  // The browser's random source, as the page's C library offers it.
  if (getentropy(&number, sizeof number) != 0) number = 0;
#else
  while (getrandom(&number, sizeof number, 0) != static_cast<ssize_t>(sizeof number)) {
    if (errno != EINTR) break;
  }
#endif
  return number;
}

}  // namespace

DWORD GetTempPathA(DWORD bufferLength, char* buffer) {
  std::string folder = "/tmp";
  // A relative or empty TMPDIR is ignored. With TMPDIR=/var/tmp the result is "/var/tmp/", which
  // returns 9 and needs a buffer of 10.
  if (const char* configured = std::getenv("TMPDIR"); configured && configured[0] == '/') folder = configured;
  if (folder.back() != '/') folder += '/';
  if (folder.size() + 1 > bufferLength) return 0;
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return static_cast<DWORD>(folder.size());
}

UINT GetTempFileNameA(const char* folder, const char* prefix, UINT, char* name) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    UINT number = UnpredictableNumber();
    if (number == 0) continue;
    // Folder and prefix are joined as they stand, so folder must already end in '/': "/tmp/",
    // "abcd" and 0x1F give "/tmp/abc0000001F.TMP". A path that would be cut short fails before
    // anything is created.
    const int length = std::snprintf(name, MAX_PATH, "%s%.3s%08X.TMP", folder, prefix, number);
    if (length < 0 || length >= static_cast<int>(MAX_PATH)) return 0;
    // O_EXCL makes the test for an existing name and the creation one step. Only a name already
    // taken is worth another number; other errors end the search.
    const int descriptor = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
      close(descriptor);
      return number;
    }
    if (errno != EEXIST) return 0;
  }
  return 0;
}

HANDLE CreateFileA(const char* path, DWORD access, DWORD, void*, DWORD disposition, DWORD, HANDLE) {
  int flags = O_NOFOLLOW | O_CLOEXEC;
  if ((access & GENERIC_READ) && (access & GENERIC_WRITE))
    flags |= O_RDWR;
  else if (access & GENERIC_WRITE)
    flags |= O_WRONLY;
  else
    flags |= O_RDONLY;
  // OPEN_EXISTING adds no flag, so a missing file fails. CREATE_ALWAYS empties a file that is
  // already there, which keeps its old permissions, as 0600 applies only on creation.
  switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    default: return INVALID_HANDLE_VALUE;
  }
  const int descriptor = open(path, flags, 0600);
  if (descriptor < 0) return INVALID_HANDLE_VALUE;
  return new FileObject{descriptor};
}

BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* written, void*) {
  if (written) *written = 0;
  if (!file || file == INVALID_HANDLE_VALUE) return FALSE;
  const char* bytes = static_cast<const char*>(data);
  DWORD total = 0;
  while (total < size) {
    // write may accept fewer bytes than asked, so each pass resumes at total. If 6 of 10 bytes go
    // out and the next call fails, *written is 6 and the result FALSE.
    const ssize_t count = write(file->descriptor, bytes + total, size - total);
    if (count < 0) {
      if (errno == EINTR) continue;
      break;
    }
    total += static_cast<DWORD>(count);
  }
  if (written) *written = total;
  return total == size ? TRUE : FALSE;
}

// Makes one successful read at most, so fewer bytes than size may arrive. End of file is TRUE with
// *read at 0.
BOOL ReadFile(HANDLE file, void* data, DWORD size, DWORD* read, void*) {
  if (read) *read = 0;
  if (!file || file == INVALID_HANDLE_VALUE) return FALSE;
  ssize_t count;
  do {
    count = ::read(file->descriptor, data, size);
  } while (count < 0 && errno == EINTR);
  if (count < 0) return FALSE;
  if (read) *read = static_cast<DWORD>(count);
  return TRUE;
}

BOOL CloseHandle(HANDLE file) {
  if (!file || file == INVALID_HANDLE_VALUE) return FALSE;
  const int result = close(file->descriptor);
  // The object goes even when close reports an error, so the handle is dead after either result.
  delete file;
  return result == 0 ? TRUE : FALSE;
}

BOOL DeleteFileA(const char* path) { return unlink(path) == 0 ? TRUE : FALSE; }

void ExitProcess(UINT exitCode) {
  // _exit skips the stdio flush that a normal exit does, so it has to happen here first.
  std::fflush(nullptr);
  _exit(static_cast<int>(exitCode));
}
