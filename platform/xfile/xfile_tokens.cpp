/*
 * Turns the bytes of an X file, in text or binary form, into one common stream of tokens.
 * ReadFileHeader checks the header and records the encoding and float width; TokenReader keeps
 * these and sends Next and Peek to ReadText or ReadBinary accordingly. Both advance the same
 * position, and one token of lookahead is held between calls. The end of input is an End token
 * with a success status, not an error. The reader does not copy the input, so the buffer must
 * outlive it and the list tokens that point into it.
 */
#include "platform/xfile/xfile_tokens.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/xfile/dxfile.h"

namespace xfile {

namespace {

// The whole of [first, last) as a floating number; a number too large or too small for a double
// is still a number (the token's syntax was checked by the caller).
bool ParseFloatingNumber(const char* first, const char* last, double& value) {
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
  // This libc++ (emscripten's) reads no floating numbers with from_chars; strtod reads the same
  // text alike in the C locale the program never leaves.
  const std::string text(first, last);
  char* stop = nullptr;
  // strtod needs a terminated string, which the range in the file is not, hence the copy. Stopping
  // at the end of the copy shows that all of the text was used.
  value = std::strtod(text.c_str(), &stop);
  return stop == text.c_str() + text.size();
#else
  const auto [stop, error] = std::from_chars(first, last, value);
  return error != std::errc::invalid_argument && stop == last;
#endif
}

struct Keyword {
  std::string_view text;
  TokenKind kind;
};

// Several spellings share one kind: BYTE with UCHAR, and STRING with LPSTR. The match is exact, so
// "Word" or "Array" stays an ordinary name.
constexpr Keyword KEYWORDS[] = {
    {"template", TokenKind::Template}, {"array", TokenKind::Array},   {"WORD", TokenKind::Word},
    {"DWORD", TokenKind::Dword},       {"FLOAT", TokenKind::Float},   {"DOUBLE", TokenKind::Double},
    {"CHAR", TokenKind::Char},         {"UCHAR", TokenKind::Uchar},   {"BYTE", TokenKind::Uchar},
    {"SWORD", TokenKind::Sword},       {"SDWORD", TokenKind::Sdword}, {"STRING", TokenKind::Lpstr},
    {"LPSTR", TokenKind::Lpstr},       {"UNICODE", TokenKind::Unicode}, {"CSTRING", TokenKind::Cstring},
};

bool IsNameStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// A hyphen may continue a name but not start one, so "Body-01" is one name while "-1" is read as a
// number.
bool IsNameChar(unsigned char c) { return IsNameStart(c) || IsDigit(c) || c == '-'; }

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hexadecimal digits into value; false if any is missing.
bool ReadHex(const unsigned char*& p, const unsigned char* end, int digits, std::uint32_t& value) {
  value = 0;
  for (int i = 0; i < digits; ++i) {
    if (p == end || HexValue(*p) < 0) return false;
    // Each digit adds four bits at the low end: "1A" gives 1, then 1 * 16 + 10 = 26. Eight digits
    // fill the value, so more must not be asked for.
    value = value << 4 | static_cast<std::uint32_t>(HexValue(*p++));
  }
  return true;
}

// Reads the 8-4-4-4-12 form without its angle brackets. On failure p is left somewhere inside the
// text, so the caller passes a pointer it can throw away.
bool ReadGuidText(const unsigned char*& p, const unsigned char* end, GUID& guid) {
  std::uint32_t value = 0;
  auto dash = [&] { return p != end && *p++ == '-'; };
  if (!ReadHex(p, end, 8, value)) return false;
  guid.Data1 = value;
  if (!dash() || !ReadHex(p, end, 4, value)) return false;
  guid.Data2 = static_cast<WORD>(value);
  if (!dash() || !ReadHex(p, end, 4, value)) return false;
  guid.Data3 = static_cast<WORD>(value);
  if (!dash()) return false;
  for (int i = 0; i < 8; ++i) {
    // The last two groups both go into Data4, two bytes and then six, with the dash between them
    // falling before byte 2.
    if (i == 2 && !dash()) return false;
    if (!ReadHex(p, end, 2, value)) return false;
    guid.Data4[i] = static_cast<BYTE>(value);
  }
  return true;
}

}  // namespace

// Relies on the order of the enumerators, with the type kinds lying between Word and Cstring. Void
// lies among them but has no primitive, so it is taken out.
bool IsPrimitiveTypeToken(TokenKind kind) {
  const auto code = static_cast<std::uint16_t>(kind);
  return code >= static_cast<std::uint16_t>(TokenKind::Word) && code <= static_cast<std::uint16_t>(TokenKind::Cstring) &&
         kind != TokenKind::Void;
}

// The header has four fields of four characters: signature, version, format and float size. "xof
// 0302txt 0064" gives binary false and floatBits 64. On failure header may be partly filled in.
HRESULT ReadFileHeader(const unsigned char* data, std::size_t size, FileHeader& header) {
  // The size is tested first so that none of the comparisons reads past the data.
  if (size < FILE_HEADER_SIZE || std::memcmp(data, "xof ", 4) != 0) return DXFILEERR_BADFILETYPE;
  if (std::memcmp(data + 4, "0302", 4) != 0 && std::memcmp(data + 4, "0303", 4) != 0) return DXFILEERR_BADFILEVERSION;
  const char* format = reinterpret_cast<const char*>(data + 8);
  if (std::memcmp(format, "txt ", 4) == 0) {
    header.binary = false;
  } else if (std::memcmp(format, "bin ", 4) == 0) {
    header.binary = true;
  } else if (std::memcmp(format, "tzip", 4) == 0 || std::memcmp(format, "bzip", 4) == 0) {
    return DXFILEERR_BADFILECOMPRESSIONTYPE;
  } else {
    return DXFILEERR_BADFILETYPE;
  }
  if (std::memcmp(data + 12, "0032", 4) == 0) {
    header.floatBits = 32;
  } else if (std::memcmp(data + 12, "0064", 4) == 0) {
    header.floatBits = 64;
  } else {
    return DXFILEERR_BADFILEFLOATSIZE;
  }
  return S_OK;
}

TokenReader::TokenReader(const unsigned char* data, std::size_t size, const FileHeader& fileHeader)
    : position(data), end(data + size), header(fileHeader) {}

// The status is stored with the token, so an error met while peeking is returned again by the next
// call to Next.
HRESULT TokenReader::Peek(Token& token) {
  if (!hasLookahead) {
    lookaheadStatus = header.binary ? ReadBinary(lookahead) : ReadText(lookahead);
    hasLookahead = true;
  }
  token = lookahead;
  return lookaheadStatus;
}

HRESULT TokenReader::Next(Token& token) {
  if (hasLookahead) {
    hasLookahead = false;
    token = lookahead;
    return lookaheadStatus;
  }
  return header.binary ? ReadBinary(token) : ReadText(token);
}

HRESULT TokenReader::ReadText(Token& token) {
  // A fresh token has the kind End, which the code below also uses to mean that nothing has
  // matched yet.
  token = Token{};
  for (;;) {
    while (position != end && *position <= ' ') ++position;
    if (position == end) return S_OK;  // End
    // Comments run from "#" or "//" to the end of the line. The loop then starts over, since more
    // blanks or comments may follow.
    const bool slashes = *position == '/' && end - position >= 2 && position[1] == '/';
    if (*position != '#' && !slashes) break;
    while (position != end && *position != '\n') ++position;
  }

  const unsigned char c = *position;
  switch (c) {
    case '{': token.kind = TokenKind::OpenBrace; break;
    case '}': token.kind = TokenKind::CloseBrace; break;
    case '(': token.kind = TokenKind::OpenParen; break;
    case ')': token.kind = TokenKind::CloseParen; break;
    case '[': token.kind = TokenKind::OpenBracket; break;
    case ']': token.kind = TokenKind::CloseBracket; break;
    case ',': token.kind = TokenKind::Comma; break;
    case ';': token.kind = TokenKind::Semicolon; break;
    default: break;
  }
  // A dot followed by a digit starts a number such as ".5"; any other dot is punctuation, as in
  // the ellipsis of a child list.
  if (c == '.' && !(end - position >= 2 && IsDigit(position[1]))) token.kind = TokenKind::Dot;
  if (token.kind != TokenKind::End) {
    ++position;
    return S_OK;
  }

  if (c == '<') {
    // Works on its own pointer and moves position only once the closing bracket is found, so a
    // failed read leaves position at the start of the token.
    const unsigned char* p = position + 1;
    while (p != end && (*p == ' ' || *p == '\t')) ++p;
    if (!ReadGuidText(p, end, token.guid)) return DXFILEERR_PARSEERROR;
    while (p != end && (*p == ' ' || *p == '\t')) ++p;
    if (p == end || *p != '>') return DXFILEERR_PARSEERROR;
    position = p + 1;
    token.kind = TokenKind::Guid;
    return S_OK;
  }

  if (c == '"') {
    // The search starts after the opening quote, hence one byte less. There are no escapes: the
    // string ends at the next quote and may run across lines.
    const unsigned char* close = static_cast<const unsigned char*>(std::memchr(position + 1, '"', Remaining() - 1));
    if (!close) return DXFILEERR_PARSEERROR;
    token.kind = TokenKind::String;
    token.text = std::string_view(reinterpret_cast<const char*>(position + 1), static_cast<std::size_t>(close - position - 1));
    position = close + 1;
    return S_OK;
  }

  if (IsNameStart(c)) {
    const unsigned char* p = position;
    while (p != end && IsNameChar(*p)) ++p;
    token.text = std::string_view(reinterpret_cast<const char*>(position), static_cast<std::size_t>(p - position));
    position = p;
    token.kind = TokenKind::Name;
    for (const Keyword& keyword : KEYWORDS)
      if (keyword.text == token.text) token.kind = keyword.kind;
    return S_OK;
  }

  if (IsDigit(c) || c == '-' || c == '+' || c == '.') {
    const unsigned char* p = position;
    if (*p == '-' || *p == '+') ++p;
    const unsigned char* digits = p;
    while (p != end && IsDigit(*p)) ++p;
    bool fraction = false;
    if (p != end && *p == '.') {
      fraction = true;
      ++p;
      while (p != end && IsDigit(*p)) ++p;
    }
    // At least one digit is needed on either side of the dot: "5." and ".5" pass, while "-" and
    // "-." are refused.
    if (p == digits || (fraction && p == digits + 1)) return DXFILEERR_PARSEERROR;
    if (p != end && (*p == 'e' || *p == 'E')) {
      const unsigned char* exponent = p + 1;
      if (exponent != end && (*exponent == '-' || *exponent == '+')) ++exponent;
      // The exponent is taken only if it has digits. "1e5" becomes a Number even without a dot,
      // while "2e" gives the integer 2 and leaves "e" to be read as a name.
      if (exponent != end && IsDigit(*exponent)) {
        fraction = true;
        p = exponent;
        while (p != end && IsDigit(*p)) ++p;
      }
    }
    // from_chars does not accept a leading plus sign, so it is left out of the range.
    const char* first = reinterpret_cast<const char*>(position[0] == '+' ? position + 1 : position);
    const char* last = reinterpret_cast<const char*>(p);
    if (fraction) {
      if (!ParseFloatingNumber(first, last, token.number)) return DXFILEERR_PARSEERROR;
      token.kind = TokenKind::Number;
    } else {
      const auto [stop, error] = std::from_chars(first, last, token.integer);
      if (error != std::errc() || stop != last) return DXFILEERR_PARSEERROR;
      // Allows whatever fits either a signed or an unsigned 32-bit value, from -2147483648 to
      // 4294967295, since the type of the member to be filled is not known here.
      if (token.integer > 0xFFFFFFFFll || token.integer < -0x80000000ll) return DXFILEERR_PARSEERROR;
      token.number = static_cast<double>(token.integer);
      token.kind = TokenKind::Integer;
    }
    position = p;
    return S_OK;
  }

  return DXFILEERR_PARSEERROR;
}

// Every token begins with a 16-bit code, low byte first, and some codes are followed by a payload.
// Unlike in ReadText, position may stand inside a broken token after a failure, so reading must
// stop at the first error.
HRESULT TokenReader::ReadBinary(Token& token) {
  token = Token{};
  if (position == end) return S_OK;  // End
  if (Remaining() < 2) return DXFILEERR_PARSEERROR;
  const auto code = static_cast<std::uint16_t>(position[0] | position[1] << 8);
  position += 2;

  auto readCount = [&](std::uint32_t& value) {
    if (Remaining() < 4) return false;
    value = LoadUint32(position);
    position += 4;
    return true;
  };

  switch (code) {
    case 1:    // name
    case 2: {  // string; its terminator follows as a token of its own
      std::uint32_t length = 0;
      // The length comes from the file and is checked against the bytes left before anything
      // points at them.
      if (!readCount(length) || length > Remaining()) return DXFILEERR_PARSEERROR;
      token.text = std::string_view(reinterpret_cast<const char*>(position), length);
      position += length;
      token.kind = code == 1 ? TokenKind::Name : TokenKind::String;
      return S_OK;
    }
    case 3: {
      std::uint32_t value = 0;
      if (!readCount(value)) return DXFILEERR_PARSEERROR;
      // The value is unsigned, so four bytes of 0xFF give 4294967295 and not -1.
      token.integer = value;
      token.number = value;
      token.kind = TokenKind::Integer;
      return S_OK;
    }
    case 5: {
      if (Remaining() < 16) return DXFILEERR_PARSEERROR;
      token.guid.Data1 = LoadUint32(position);
      // The first three fields are stored low byte first, so the bytes 34 12 give 0x1234; the last
      // eight bytes are kept in file order.
      token.guid.Data2 = static_cast<WORD>(position[4] | position[5] << 8);
      token.guid.Data3 = static_cast<WORD>(position[6] | position[7] << 8);
      std::memcpy(token.guid.Data4, position + 8, 8);
      position += 16;
      token.kind = TokenKind::Guid;
      return S_OK;
    }
    case 6:
    case 7: {
      std::uint32_t count = 0;
      if (!readCount(count)) return DXFILEERR_PARSEERROR;
      const std::size_t itemSize = code == 6 ? 4 : static_cast<std::size_t>(header.floatBits / 8);
      // Dividing the bytes left avoids an overflow that multiplying could cause where size_t has
      // 32 bits: 0x40000001 items of 4 bytes would wrap to 4 and pass.
      if (count > Remaining() / itemSize) return DXFILEERR_PARSEERROR;
      token.kind = code == 6 ? TokenKind::IntegerList : TokenKind::FloatList;
      token.count = count;
      // The items stay undecoded in the input buffer and may lie at any address, so they must be
      // loaded byte by byte or copied out before use.
      token.items = position;
      position += count * itemSize;
      return S_OK;
    }
    default: break;
  }
  const bool punctuation = code >= 10 && code <= 20;
  const bool keyword = code == 31 || (code >= 40 && code <= 52);
  if (!punctuation && !keyword) return DXFILEERR_PARSEERROR;
  // The cast works because the enumerators have the same values as the codes in the file;
  // renumbering TokenKind would break binary reading.
  token.kind = static_cast<TokenKind>(code);
  return S_OK;
}

}  // namespace xfile
