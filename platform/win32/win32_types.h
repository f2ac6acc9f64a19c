/*
 * Gives the platform code fixed-width integers, opaque handles, small structs, status codes and
 * message numbers. LONG and DWORD stay 32 bits even where the C++ long has 64, while WPARAM,
 * LPARAM and LRESULT are pointer-sized so that messages can carry addresses. Statuses are signed
 * HRESULTs, tested with SUCCEEDED and FAILED.
 */
#pragma once
// Basic types, status codes and window messages of the window-system interface the program
// is written against. Values the program depends on are those it was written for; the rest
// are this platform's own.

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using SHORT = std::int16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using BOOL = std::int32_t;
using HRESULT = std::int32_t;
using LONGLONG = std::int64_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Being distinct incomplete types, these stop a window handle from being passed where a module
// handle is expected.
struct WindowObject;
struct ModuleObject;
using HWND = WindowObject*;
using HINSTANCE = ModuleObject*;

// On a little-endian machine the halves overlay the whole: a QuadPart of 0x100000002 has HighPart
// 1 and LowPart 2.
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  };
  LONGLONG QuadPart;
};

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

using REFIID = const GUID&;
using REFCLSID = const GUID&;

struct POINT {
  LONG x, y;
};

// The window code fills right and bottom as position plus size, so they lie one past the last
// pixel.
struct RECT {
  LONG left, top, right, bottom;
};

// Failure codes have the top bit set and become negative: 0x80004005 is -2147467259.
constexpr HRESULT MakeStatus(std::uint32_t code) { return static_cast<HRESULT>(code); }

constexpr HRESULT S_OK = 0;
// Counts as success despite its name, so comparing with S_OK is not the same as SUCCEEDED.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeStatus(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MakeStatus(0x80004002u);
constexpr HRESULT E_POINTER = MakeStatus(0x80004003u);
constexpr HRESULT E_FAIL = MakeStatus(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = MakeStatus(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeStatus(0x80070057u);

constexpr bool SUCCEEDED(HRESULT status) { return status >= 0; }
constexpr bool FAILED(HRESULT status) { return status < 0; }

// Unpacks two 16-bit halves: 0x01E00280 gives 640 here and 480 from HIWORD. The result is
// unsigned, so a packed -1 reads as 65535 unless cast to SHORT.
constexpr WORD LOWORD(std::uintptr_t value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }

// The base of every reference-counted platform object.
class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  // Protected, so holders cannot delete through this interface and must call Release.
  virtual ~IUnknown() = default;
};

// Window messages.
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
// PostQuitMessage leads to this message without a window; GetMessageA returns FALSE for it.
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_POWERBROADCAST = 0x0218;
