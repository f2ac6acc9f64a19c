// Turns the text declaration of the standard X-file templates into the binary block the reader
// registers (an X file in the binary encoding with 64-bit floats), written as a C++ source.
//   velmora-make-xfile-templates standard_templates.x standard_templates.cpp

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/xfile/xfile_tokens.h"

namespace {

void PutWord(std::vector<unsigned char>& out, unsigned value) {
  out.push_back(static_cast<unsigned char>(value));
  out.push_back(static_cast<unsigned char>(value >> 8));
}

void PutDword(std::vector<unsigned char>& out, std::uint32_t value) {
  PutWord(out, value & 0xFFFF);
  PutWord(out, value >> 16);
}

bool Encode(const std::vector<unsigned char>& text, std::vector<unsigned char>& block) {
  xfile::FileHeader header;
  if (FAILED(xfile::ReadFileHeader(text.data(), text.size(), header)) || header.binary) return false;
  const char binaryHeader[] = "xof 0302bin 0064";
  block.assign(binaryHeader, binaryHeader + xfile::FILE_HEADER_SIZE);

  xfile::TokenReader tokens(text.data() + xfile::FILE_HEADER_SIZE, text.size() - xfile::FILE_HEADER_SIZE, header);
  for (;;) {
    xfile::Token token;
    if (FAILED(tokens.Next(token))) return false;
    using xfile::TokenKind;
    switch (token.kind) {
      case TokenKind::End: return true;
      case TokenKind::Number:
      case TokenKind::IntegerList:
      case TokenKind::FloatList: return false;  // declarations hold no data
      case TokenKind::Name:
      case TokenKind::String:
        PutWord(block, static_cast<unsigned>(token.kind));
        PutDword(block, static_cast<std::uint32_t>(token.text.size()));
        block.insert(block.end(), token.text.begin(), token.text.end());
        break;
      case TokenKind::Integer:
        PutWord(block, static_cast<unsigned>(token.kind));
        PutDword(block, static_cast<std::uint32_t>(token.integer));
        break;
      case TokenKind::Guid:
        PutWord(block, static_cast<unsigned>(token.kind));
        PutDword(block, token.guid.Data1);
        PutWord(block, token.guid.Data2);
        PutWord(block, token.guid.Data3);
        block.insert(block.end(), token.guid.Data4, token.guid.Data4 + 8);
        break;
      default: PutWord(block, static_cast<unsigned>(token.kind)); break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TEMPLATES.x OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  std::ifstream input(argv[1], std::ios::binary);
  const std::vector<unsigned char> text{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
  std::vector<unsigned char> block;
  if (!input || !Encode(text, block)) {
    std::fprintf(stderr, "%s: not a text X file of template declarations\n", argv[1]);
    return 1;
  }

  std::FILE* output = std::fopen(argv[2], "w");
  if (!output) {
    std::perror(argv[2]);
    return 1;
  }
  std::fprintf(output, "// Made by velmora-make-xfile-templates from standard_templates.x; do not edit.\n\n");
  std::fprintf(output, "#include \"platform/xfile/dxfile.h\"\n\n");
  std::fprintf(output, "extern const unsigned char D3DRM_XTEMPLATES[] = {");
  for (std::size_t i = 0; i < block.size(); ++i)
    std::fprintf(output, "%s0x%02X,", i % 16 == 0 ? "\n    " : " ", block[i]);
  std::fprintf(output, "\n};\n\nextern const DWORD D3DRM_XTEMPLATE_BYTES = %zu;\n", block.size());
  return std::fclose(output) == 0 ? 0 : 1;
}
