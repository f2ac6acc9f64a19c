// Turns a resource manifest into a C++ source that embeds the files it names.
//
// Manifest lines: TYPE NAME PATH, where TYPE is RCDATA, BITMAP, ICON, DIALOG or ACCELERATOR,
// NAME is a name (stored in upper case) or #number, and PATH is relative to the manifest's
// folder unless absolute. ${NAME} in a path is replaced by a value given as NAME=VALUE on the
// command line. Blank lines and lines starting with # are skipped.
//
// usage: velmora-rc MANIFEST OUTPUT.cpp DEPFILE [NAME=VALUE ...]
//
// EMBED=literals writes the bytes into the source as string literals, for compilers whose
// assembler has no .incbin (WebAssembly's).

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Entry {
  int type;
  int id;            // when name is empty
  std::string name;  // upper case
  std::string path;
  std::uintmax_t size;
};

const std::map<std::string, int> kTypes = {
    {"BITMAP", 2}, {"ICON", 3}, {"DIALOG", 5}, {"ACCELERATOR", 9}, {"RCDATA", 10},
};

std::string Expand(std::string text, const std::map<std::string, std::string>& values) {
  for (size_t start; (start = text.find("${")) != std::string::npos;) {
    const size_t end = text.find('}', start);
    if (end == std::string::npos) break;
    const auto value = values.find(text.substr(start + 2, end - start - 2));
    if (value == values.end()) throw std::runtime_error("unknown variable in " + text);
    text.replace(start, end - start + 1, value->second);
  }
  return text;
}

// A double-quoted literal, valid for both C++ and the assembler.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\')
      out += '\\';
    else if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

std::vector<Entry> ReadManifest(const std::filesystem::path& manifest,
                                const std::map<std::string, std::string>& values) {
  std::ifstream in(manifest);
  if (!in) throw std::runtime_error("cannot read " + manifest.string());
  std::vector<Entry> entries;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line);
    std::string type, name, path;
    if (!(words >> type) || type[0] == '#') continue;
    if (!(words >> name >> path))
      throw std::runtime_error(manifest.string() + ":" + std::to_string(number) + ": expected TYPE NAME PATH");
    const auto typeId = kTypes.find(type);
    if (typeId == kTypes.end())
      throw std::runtime_error(manifest.string() + ":" + std::to_string(number) + ": unknown type " + type);

    Entry entry{typeId->second, 0, "", "", 0};
    if (name[0] == '#') {
      entry.id = std::stoi(name.substr(1));
    } else {
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      entry.name = name;
    }
    std::filesystem::path file = Expand(path, values);
    if (file.is_relative()) file = manifest.parent_path() / file;
    entry.path = std::filesystem::absolute(file).lexically_normal().string();
    entry.size = std::filesystem::file_size(entry.path);
    entries.push_back(entry);
  }
  return entries;
}

// The file's bytes and a terminating zero as the initialiser of an array, in octal escapes
// (which, unlike hexadecimal ones, end by themselves), a line at a time.
void WriteLiteral(std::ostream& out, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) throw std::runtime_error("cannot read " + path);
  constexpr size_t kLine = 64;
  char escaped[5];
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % kLine == 0) out << (i ? "\"\n    \"" : "\n    \"");
    std::snprintf(escaped, sizeof escaped, "\\%03o", static_cast<unsigned char>(bytes[i]));
    out << escaped;
  }
  out << (bytes.empty() ? "\"\"" : "\"");
}

void WriteSource(const std::vector<Entry>& entries, const std::string& output, bool literals) {
  std::ofstream out(output);
  out << "// Made by the resource compiler from the resource manifest.\n"
         "#include \"platform/win32/resources.h\"\n\n";
  if (literals) {
    for (size_t i = 0; i < entries.size(); ++i) {
      out << "alignas(16) extern \"C\" const std::uint8_t velmora_resource_" << i << "[] =";
      WriteLiteral(out, entries[i].path);
      out << ";\n";
    }
  } else {
    // The bytes come straight from the files through the assembler, so large meshes cost no
    // compile time.
    for (size_t i = 0; i < entries.size(); ++i) {
      const std::string label = "velmora_resource_" + std::to_string(i);
      const std::string assembly = ".section .rodata\n.balign 16\n.local " + label + "\n" + label + ":\n.incbin " +
                                   Quoted(entries[i].path) + "\n.byte 0\n.previous\n";
      out << "asm(" << Quoted(assembly) << ");\n";
    }
    out << "\n";
    for (size_t i = 0; i < entries.size(); ++i)
      out << "extern \"C\" const std::uint8_t velmora_resource_" << i << "[] asm(\"velmora_resource_" << i
          << "\");\n";
  }
  out << "\nnamespace {\n\nconst EmbeddedResource kEntries[] = {\n";
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    out << "    {" << e.type << ", " << e.id << ", " << (e.name.empty() ? "nullptr" : Quoted(e.name))
        << ", velmora_resource_" << i << ", " << e.size << "},\n";
  }
  if (entries.empty()) out << "    {0, 0, nullptr, nullptr, 0},\n";
  out << "};\n\n}  // namespace\n\nconst ResourceTable ProgramResources = {kEntries, " << entries.size() << "};\n";
}

void WriteDependencies(const std::vector<Entry>& entries, const std::string& output, const std::string& depfile) {
  std::ofstream out(depfile);
  out << output << ":";
  for (const Entry& e : entries) out << " \\\n  " << e.path;
  out << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: velmora-rc MANIFEST OUTPUT.cpp DEPFILE [NAME=VALUE ...]\n";
    return 2;
  }
  std::map<std::string, std::string> values;
  for (int i = 4; i < argc; ++i) {
    const std::string assignment = argv[i];
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos) {
      std::cerr << "velmora-rc: expected NAME=VALUE, got " << assignment << "\n";
      return 2;
    }
    values[assignment.substr(0, equals)] = assignment.substr(equals + 1);
  }
  try {
    const std::vector<Entry> entries = ReadManifest(argv[1], values);
    WriteSource(entries, argv[2], values.count("EMBED") && values.at("EMBED") == "literals");
    WriteDependencies(entries, argv[2], argv[3]);
  } catch (const std::exception& error) {
    std::cerr << "velmora-rc: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
