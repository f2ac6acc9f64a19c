#pragma once
// Writes small X files in any of the four encodings (text or binary, 32- or 64-bit floats) from
// the same calls, so one description of a file can be read in each of them.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

class XFileWriter {
 public:
  XFileWriter(bool binary, int floatBits, const char* version = "0303") : isBinary(binary), floatSize(floatBits) {
    bytes = std::string("xof ") + version + (binary ? "bin " : "txt ") + (floatBits == 64 ? "0064" : "0032");
    if (!binary) bytes += "\n";
  }

  // `Type name {`; a null or empty name writes none.
  XFileWriter& Open(const char* type, const char* name = nullptr) {
    if (isBinary) {
      Name(type);
      if (name && *name) Name(name);
      Token(10);
    } else {
      bytes += std::string(type) + (name && *name ? std::string(" ") + name : std::string()) + " {\n";
    }
    return *this;
  }

  XFileWriter& Close() {
    if (isBinary)
      Token(11);
    else
      bytes += "}\n";
    return *this;
  }

  XFileWriter& Integers(const std::vector<std::uint32_t>& values) {
    if (isBinary) {
      Token(6);
      Dword(static_cast<std::uint32_t>(values.size()));
      for (std::uint32_t value : values) Dword(value);
    } else {
      for (std::uint32_t value : values) bytes += std::to_string(value) + ";";
      bytes += "\n";
    }
    return *this;
  }

  XFileWriter& Floats(const std::vector<double>& values) {
    if (isBinary) {
      Token(7);
      Dword(static_cast<std::uint32_t>(values.size()));
      for (double value : values) {
        if (floatSize == 64) {
          Raw(&value, 8);
        } else {
          const float single = static_cast<float>(value);
          Raw(&single, 4);
        }
      }
    } else {
      char number[32];
      for (double value : values) {
        std::snprintf(number, sizeof number, "%.9g;", value);
        bytes += number;
      }
      bytes += "\n";
    }
    return *this;
  }

  XFileWriter& String(const char* text) {
    if (isBinary) {
      Token(2);
      Dword(static_cast<std::uint32_t>(std::strlen(text)));
      bytes += text;
      Token(20);
    } else {
      bytes += std::string("\"") + text + "\";\n";
    }
    return *this;
  }

  XFileWriter& Reference(const char* name) {
    if (isBinary) {
      Token(10);
      Name(name);
      Token(11);
    } else {
      bytes += std::string("{ ") + name + " }\n";
    }
    return *this;
  }

  // Text written as it stands (text encoding only), e.g. a template declaration.
  XFileWriter& Text(const std::string& text) {
    bytes += text;
    return *this;
  }

  // Binary encoding pieces, for declarations and for broken files.
  XFileWriter& Token(std::uint16_t code) { return Raw(&code, 2); }
  XFileWriter& Name(const char* name) {
    Token(1);
    Dword(static_cast<std::uint32_t>(std::strlen(name)));
    bytes += name;
    return *this;
  }
  XFileWriter& Dword(std::uint32_t value) { return Raw(&value, 4); }
  XFileWriter& Raw(const void* data, std::size_t size) {
    bytes.append(static_cast<const char*>(data), size);
    return *this;
  }

  bool binary() const { return isBinary; }

  std::string bytes;

 private:
  bool isBinary;
  int floatSize;
};
