/*
 * Tells what processor the program runs on and reads time as cycles or milliseconds. ThisProcessor
 * makes the description once, on first use: in a browser from what the page can ask, elsewhere by
 * reading the kernel's text files into a ProcessorFiles for DescribeProcessor, which works from
 * that text alone. DescribeThisProcessor copies the result out, and without CPUID
 * ReadSerializedCycleCounter uses its clock to turn elapsed time into cycles.
 */
#include "platform/win32/processor.h"

#include <dirent.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#include <emscripten/em_js.h>
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define VELMORA_HAS_CPUID 1
#else
#define VELMORA_HAS_CPUID 0
#endif

namespace {

std::uint64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

// Implementer codes of the Arm architecture's main ID register, as Linux shows them.
struct Implementer {
  unsigned code;
  const char* name;
};
constexpr Implementer kImplementers[] = {
    {0x41, "ARM"},     {0x42, "Broadcom"}, {0x43, "Cavium"},  {0x46, "Fujitsu"}, {0x48, "HiSilicon"},
    {0x4e, "NVIDIA"},  {0x50, "APM"},      {0x51, "Qualcomm"}, {0x53, "Samsung"}, {0x56, "Marvell"},
    {0x61, "Apple"},   {0x69, "Intel"},    {0x6d, "Microsoft"}, {0xc0, "Ampere"},
};

// A part code means something only together with its implementer, so both must match: 0x41 with
// 0xd08 is Cortex-A72, while 0xd08 under another implementer finds nothing.
struct Part {
  unsigned implementer, code;
  const char* name;
};
constexpr Part kParts[] = {
    {0x41, 0xc07, "Cortex-A7"},    {0x41, 0xc09, "Cortex-A9"},    {0x41, 0xc0f, "Cortex-A15"},
    {0x41, 0xd03, "Cortex-A53"},   {0x41, 0xd04, "Cortex-A35"},   {0x41, 0xd05, "Cortex-A55"},
    {0x41, 0xd07, "Cortex-A57"},   {0x41, 0xd08, "Cortex-A72"},   {0x41, 0xd09, "Cortex-A73"},
    {0x41, 0xd0a, "Cortex-A75"},   {0x41, 0xd0b, "Cortex-A76"},   {0x41, 0xd0c, "Neoverse-N1"},
    {0x41, 0xd0d, "Cortex-A77"},   {0x41, 0xd40, "Neoverse-V1"},  {0x41, 0xd41, "Cortex-A78"},
    {0x41, 0xd44, "Cortex-X1"},    {0x41, 0xd46, "Cortex-A510"},  {0x41, 0xd47, "Cortex-A710"},
    {0x41, 0xd48, "Cortex-X2"},    {0x41, 0xd49, "Neoverse-N2"},  {0x41, 0xd4b, "Cortex-A78C"},
    {0x41, 0xd4d, "Cortex-A715"},  {0x41, 0xd4e, "Cortex-X3"},    {0x41, 0xd4f, "Neoverse-V2"},
    {0x41, 0xd80, "Cortex-A520"},  {0x41, 0xd81, "Cortex-A720"},  {0x41, 0xd82, "Cortex-X4"},
    {0x43, 0x0af, "ThunderX2"},    {0x46, 0x001, "A64FX"},        {0x48, 0xd01, "Kunpeng-920"},
    {0x4e, 0x004, "Carmel"},       {0xc0, 0xac3, "Ampere-1"},
};

const char* ImplementerName(unsigned code) {
  for (const Implementer& implementer : kImplementers)
    if (implementer.code == code) return implementer.name;
  return nullptr;
}

const char* PartName(unsigned implementer, unsigned code) {
  for (const Part& part : kParts)
    if (part.implementer == implementer && part.code == code) return part.name;
  return nullptr;
}

// Also strips NUL bytes, because device tree strings end in one. Text of blanks alone becomes
// empty.
std::string Trimmed(std::string text) {
  const auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0'; };
  while (!text.empty() && blank(static_cast<unsigned char>(text.back()))) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && blank(static_cast<unsigned char>(text[start]))) ++start;
  return text.substr(start);
}

// A number as Linux writes it in /proc/cpuinfo: "0x41", "3", "2599.998". False for anything else.
bool ReadNumber(const std::string& text, int base, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = base == 10 ? std::strtod(text.c_str(), &end) : static_cast<double>(std::strtoul(text.c_str(), &end, base));
  // The whole text must have been used, so "2400 MHz" is refused. *value is written even then and
  // counts only after true. Base 0 lets the prefix choose: "0x41" is 65, "3" is 3.
  return end && *end == '\0' && end != text.c_str();
}

template <std::size_t N>
void CopyText(const std::string& text, char (&destination)[N]) {
  const std::size_t length = std::min(text.size(), N - 1);
  std::memcpy(destination, text.data(), length);
  destination[length] = '\0';
}

#if !defined(__EMSCRIPTEN__)
// Reads until the end instead of asking for a size, since files under /proc report a size of 0. A
// missing file and an empty one both give an empty string.
std::string ReadFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return file ? std::string(std::istreambuf_iterator<char>(file), {}) : std::string();
}

ProcessorFiles ReadThisMachinesFiles() {
  ProcessorFiles files;
  files.cpuinfo = ReadFile("/proc/cpuinfo");
  if (DIR* folder = opendir("/sys/devices/system/cpu")) {
    while (const dirent* entry = readdir(folder)) {
      const char* name = entry->d_name;
      // Takes cpu0 or cpu12 but not cpufreq or cpuidle, which share the prefix.
      if (std::strncmp(name, "cpu", 3) != 0 || name[3] < '0' || name[3] > '9') continue;
      const std::string path = std::string("/sys/devices/system/cpu/") + name + "/cpufreq/cpuinfo_max_freq";
      // Each processor is asked separately because cores of one machine can differ in speed; those
      // without the file are left out.
      if (std::string text = ReadFile(path.c_str()); !text.empty()) files.maxClocks.push_back(std::move(text));
    }
    closedir(folder);
  }
  files.deviceTreeModel = ReadFile("/proc/device-tree/model");
  return files;
}
#endif

#if defined(__EMSCRIPTEN__)
EM_JS(int, velmora_browser_processors, (), { return navigator.hardwareConcurrency || 0; });
// The browser's own name: a brand of its client hints other than the placeholder it mixes in
// ("Not:A-Brand"), a vendor's own brand before the engine's, else the user agent's product.
EM_JS(void, velmora_browser_name, (char* text, int size), {
  var name = "";
  var brands = (navigator.userAgentData && navigator.userAgentData.brands) || [];
  brands = brands.filter(function(b) { return !/^not.?a.?brand$/i.test(b.brand.replace(/[^a-z]/gi, " ").trim()); });
  var own = brands.filter(function(b) { return b.brand !== "Chromium"; });
  var brand = own[0] || brands[0];
  if (brand) {
    name = brand.brand + " " + brand.version;
  } else {
    var agent = navigator.userAgent || "";
    // The order matters, as the first match wins: Edge and Opera also name Chrome in their user
    // agent, and Chrome names Safari.
    var products = [[/Firefox[/]([0-9]+)/, "Firefox"], [/Edg[/]([0-9]+)/, "Edge"], [/OPR[/]([0-9]+)/, "Opera"],
                    [/Chrome[/]([0-9]+)/, "Chrome"], [/Version[/]([0-9]+)[^ ]* .*Safari[/]/, "Safari"]];
    for (var i = 0; i < products.length && !name; ++i) {
      var found = products[i][0].exec(agent);
      if (found) name = products[i][1] + " " + found[1];
    }
  }
  stringToUTF8(name || "a web browser", text, size);
});

ProcessorDescription DescribeBrowser() {
  ProcessorDescription description;
  description.logicalProcessors = static_cast<DWORD>(std::max(0, velmora_browser_processors()));
  velmora_browser_name(description.runsIn, sizeof description.runsIn);
  return description;
}
#endif

// The static is built by the first call, even if several threads arrive together, and the sources
// are not read again. Its clock therefore stays constant, which keeps cycle counts computed from
// it from jumping.
const ProcessorDescription& ThisProcessor() {
#if defined(__EMSCRIPTEN__)
  static const ProcessorDescription description = DescribeBrowser();
#else
  static const ProcessorDescription description = DescribeProcessor(ReadThisMachinesFiles());
#endif
  return description;
}

}  // namespace

BOOL ExecuteCpuid(DWORD leaf, CpuidRegisters* registers) {
  if (!registers) return FALSE;
#if VELMORA_HAS_CPUID
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // __get_cpuid checks the leaf against the highest one the processor reports in its range.
  if (!__get_cpuid(leaf, &eax, &ebx, &ecx, &edx)) return FALSE;
  *registers = {eax, ebx, ecx, edx};
  return TRUE;
#else
  (void)leaf;
  return FALSE;
#endif
}

std::uint64_t ReadSerializedCycleCounter() {
#if VELMORA_HAS_CPUID
  unsigned eax, ebx, ecx, edx;
  // CPUID makes the processor finish earlier instructions before going on, so the first one
  // completes the work before the reading and the second keeps later work from starting ahead of
  // it. The register values are discarded.
  __cpuid(0, eax, ebx, ecx, edx);
  const std::uint64_t cycles = __rdtsc();
  __cpuid(0, eax, ebx, ecx, edx);
  return cycles;
#else
  // Milliseconds times kilohertz: cycles, without overflowing in any uptime.
  const std::uint64_t nanoseconds = MonotonicNanoseconds(), kiloHertz = ThisProcessor().maxClockKHz;
  // Multiplying first would pass 2^64 after about 2.6 hours at 2000000 kHz. Split, 3500000 ns
  // gives 3 * 2000000 + 500000 * 2000000 / 1000000 = 7000000 cycles. A clock of 0 gives 0.
  return nanoseconds / 1000000u * kiloHertz + nanoseconds % 1000000u * kiloHertz / 1000000u;
#endif
}

// The cast wraps after 2^32 ms, about 49.7 days; unsigned differences between two readings stay
// right across one wrap.
DWORD MonotonicMilliseconds() { return static_cast<DWORD>(MonotonicNanoseconds() / 1000000u); }

ProcessorDescription DescribeProcessor(const ProcessorFiles& files) {
  std::string vendor, modelName;
  std::vector<std::string> partNames;
  double fastestMHz = 0.0;
  // One block of "key : value" lines per processor; the implementer comes before the part.
  unsigned implementer = 0;
  bool haveImplementer = false;
  std::istringstream lines(files.cpuinfo);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = Trimmed(line.substr(0, colon)), value = Trimmed(line.substr(colon + 1));
    double number = 0.0;
    if (key == "CPU implementer" && ReadNumber(value, 0, &number)) {
      implementer = static_cast<unsigned>(number);
      haveImplementer = true;
      if (const char* name = ImplementerName(implementer); name && vendor.empty()) vendor = name;
    } else if (key == "CPU part" && haveImplementer && ReadNumber(value, 0, &number)) {
      const char* name = PartName(implementer, static_cast<unsigned>(number));
      if (name && std::find(partNames.begin(), partNames.end(), name) == partNames.end()) partNames.push_back(name);
    } else if (key == "vendor_id" && vendor.empty()) {
      vendor = value;
    } else if ((key == "model name" || key == "Processor") && modelName.empty()) {
      modelName = value;
    } else if (key == "cpu MHz" && ReadNumber(value, 10, &number)) {
      fastestMHz = std::max(fastestMHz, number);
    }
  }

  ProcessorDescription description;
  CopyText(vendor, description.vendor);
  std::string name;
  // Mixed cores are joined in order of first appearance, so 0x41 with parts 0xd03 and 0xd08 gives
  // "Cortex-A53 + Cortex-A72". Only when no part is known do the model name and then the device
  // tree's model stand in.
  for (const std::string& part : partNames) name += (name.empty() ? "" : " + ") + part;
  if (name.empty()) name = modelName;
  if (name.empty()) name = Trimmed(files.deviceTreeModel);
  CopyText(name, description.name);

  for (const std::string& text : files.maxClocks) {
    double kiloHertz = 0.0;
    // The file's text ends in a newline, which ReadNumber would refuse, hence the trimming. The
    // upper bound keeps the value within DWORD, as converting a larger double is undefined.
    if (ReadNumber(Trimmed(text), 10, &kiloHertz) && kiloHertz > 0 && kiloHertz < 4294967295.0)
      description.maxClockKHz = std::max(description.maxClockKHz, static_cast<DWORD>(kiloHertz));
  }
  // Used only when no cpufreq file gave a clock. Adding 0.5 rounds to the nearest kHz: 2599.998
  // MHz becomes 2599998, even if the product falls just below it.
  if (description.maxClockKHz == 0 && fastestMHz > 0 && fastestMHz < 4294967.0)
    description.maxClockKHz = static_cast<DWORD>(fastestMHz * 1000.0 + 0.5);
  return description;
}

// The copy is made before the test, so the caller's description is filled even when FALSE is
// returned. A processor count alone does not make it TRUE.
BOOL DescribeThisProcessor(ProcessorDescription* description) {
  if (!description) return FALSE;
  *description = ThisProcessor();
  return description->vendor[0] || description->name[0] || description->maxClockKHz || description->runsIn[0] ? TRUE
                                                                                                            : FALSE;
}
