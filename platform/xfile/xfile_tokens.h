#pragma once
// The X file's header and its two token encodings. The binary encoding is the token stream of
// the text one with the numbers gathered into lists, so both are read as the same tokens.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/win32/win32_types.h"

namespace xfile {

// Binary token codes; the text encoding maps onto the same kinds.
enum class TokenKind : std::uint16_t {
  Name = 1,
  String = 2,
  Integer = 3,
  Guid = 5,
  IntegerList = 6,
  FloatList = 7,
  OpenBrace = 10,
  CloseBrace = 11,
  OpenParen = 12,
  CloseParen = 13,
  OpenBracket = 14,
  CloseBracket = 15,
  OpenAngle = 16,
  CloseAngle = 17,
  Dot = 18,
  Comma = 19,
  Semicolon = 20,
  Template = 31,
  Word = 40,
  Dword = 41,
  Float = 42,
  Double = 43,
  Char = 44,
  Uchar = 45,
  Sword = 46,
  Sdword = 47,
  Void = 48,
  Lpstr = 49,
  Unicode = 50,
  Cstring = 51,
  Array = 52,
  // Text encoding only: a number written with a fraction or an exponent.
  Number = 0x100,
  End = 0x101,
};

bool IsPrimitiveTypeToken(TokenKind kind);

struct Token {
  TokenKind kind = TokenKind::End;
  std::string_view text;        // Name, String
  std::int64_t integer = 0;     // Integer (text integers may be negative)
  double number = 0.0;          // Number, and Integer in the text encoding
  GUID guid{};                  // Guid
  std::uint32_t count = 0;      // IntegerList, FloatList: number of elements
  const unsigned char* items = nullptr;  // their little-endian bytes
};

struct FileHeader {
  bool binary = false;
  int floatBits = 32;
};

constexpr std::size_t FILE_HEADER_SIZE = 16;

// "xof 0302txt 0032" and its variants; compressed encodings are refused.
HRESULT ReadFileHeader(const unsigned char* data, std::size_t size, FileHeader& header);

class TokenReader {
 public:
  // data points after the file header.
  TokenReader(const unsigned char* data, std::size_t size, const FileHeader& header);

  // DXFILEERR_PARSEERROR on a malformed token; End (with S_OK) when the input is used up.
  HRESULT Next(Token& token);
  HRESULT Peek(Token& token);

  std::size_t Remaining() const { return static_cast<std::size_t>(end - position); }
  const FileHeader& Header() const { return header; }

 private:
  HRESULT ReadText(Token& token);
  HRESULT ReadBinary(Token& token);

  const unsigned char* position;
  const unsigned char* end;
  FileHeader header;
  Token lookahead;
  HRESULT lookaheadStatus = S_OK;
  bool hasLookahead = false;
};

inline std::uint32_t LoadUint32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace xfile
