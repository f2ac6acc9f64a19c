/*
 * Checks how a command line becomes a HostOptions: the values read, the defaults, the wording of
 * refusals, and that the manual and the help text list the same options. The tests go through
 * Parse, which hands the words to ParseHostOptions; success is judged by the fields, refusal by
 * the error text.
 */
#include "platform/host/host_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// Takes the words by value, so putting the program name in front leaves the caller's table alone.
// No null follows the last word; the count is the only end the parser is given.
bool Parse(std::vector<const char*> words, HostOptions& options, std::string& error) {
  words.insert(words.begin(), "velmora");
  return ParseHostOptions(static_cast<int>(words.size()), words.data(), options, error);
}

TEST(HostOptions, ReadsWhatARunAsksFor) {
  HostOptions options;
  std::string error;
  ASSERT_TRUE(Parse({"--headless", "--start", "2.5", "--until", "20", "--shots", "1,5,17.5", "--out", "shots", "--window", "--mode",
                     "800x600x32", "--sound", "none", "--rate", "44100", "--mixer", "0", "--volume", "128", "--ok"},
                    options, error))
      << error;
  EXPECT_TRUE(options.headless);
  EXPECT_EQ(options.start, 2.5);
  EXPECT_EQ(options.until, 20.0);
  EXPECT_EQ(options.shots, (std::vector<double>{1, 5, 17.5}));
  EXPECT_EQ(options.outputFolder, "shots");
  EXPECT_TRUE(options.window);
  EXPECT_EQ(options.modeWidth, 800);
  EXPECT_EQ(options.modeBitsPerPixel, 32);
  EXPECT_EQ(options.sound, "none");
  EXPECT_EQ(options.rate, 44100);
  EXPECT_EQ(options.mixer, 0);
  EXPECT_EQ(options.volume, 128);
  EXPECT_TRUE(options.pressOk);
}

TEST(HostOptions, DefaultsWhenNothingIsGiven) {
  HostOptions options;
  std::string error;
  ASSERT_TRUE(Parse({}, options, error));
  EXPECT_FALSE(options.headless);
  EXPECT_EQ(options.start, 0.0);
  EXPECT_EQ(options.until, 200.0);
  EXPECT_TRUE(options.shots.empty());
  EXPECT_EQ(options.outputFolder, ".");
  EXPECT_EQ(options.volume, -1);
}

TEST(HostOptions, MistakesAreNamed) {
  struct Case {
    std::vector<const char*> words;
    const char* message;
  };
  // Equal times are refused as well as reversed ones, so 5 and 5 fail. A start of 250 fails
  // without any --until, because the default end is 200.
  const std::vector<Case> cases = {
      {{"--fullscreen"}, "unknown option '--fullscreen'"},
      {{"--until"}, "--until needs a value"},
      {{"--until", "soon"}, "--until wants a number"},
      {{"--until", "-1"}, "--until wants a number"},
      {{"--shots", "1,,2"}, "--shots wants times"},
      {{"--start", "-3"}, "--start wants a number"},
      {{"--start", "later"}, "--start wants a number"},
      {{"--headless", "--until", "5", "--start", "5"}, "--until must be later than --start"},
      {{"--headless", "--start", "250"}, "--until must be later than --start"},
      {{"--mode", "1024x768"}, "--mode wants"},
      {{"--mode", "1024x768x8"}, "--mode wants"},
      {{"--sound", "alsa"}, "--sound wants"},
      {{"--volume", "256"}, "--volume wants"},
      {{"--mixer", "1.5"}, "--mixer wants"},
      {{"--rate", "44100hz"}, "--rate wants"},
  };
  for (const Case& c : cases) {
    HostOptions options;
    std::string error;
    EXPECT_FALSE(Parse(c.words, options, error)) << c.words[0];
    // rfind with position 0 can match only at the very start, so the message is a required prefix
    // and the rest of the error may vary.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
}

// Every option spelled out in a text: "--word". The manual writes its dashes as "\-".
std::set<std::string> OptionsIn(std::string text) {
  // Turns "\-\-out" into "--out". Each pass drops one backslash, so searching from the start again
  // still ends.
  for (size_t at; (at = text.find("\\-")) != std::string::npos;) text.replace(at, 2, "-");
  std::set<std::string> options;
  // A long option, or a dash and one letter with no lowercase letter or dash before it. The second
  // form also consumes the character in front, so group 2 holds the bare option: " -h" yields
  // "-h".
  const std::regex option("--[a-z][a-z-]*|(^|[^-a-z])(-[a-z])\\b");
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
    options.insert((*it)[2].matched ? (*it)[2].str() : it->str());
  return options;
}

TEST(HostOptions, TheManualAndTheHelpNameTheSameOptions) {
  std::ifstream in(VELMORA_MANUAL);
  ASSERT_TRUE(in) << VELMORA_MANUAL;
  const std::set<std::string> manual = OptionsIn(std::string(std::istreambuf_iterator<char>(in), {}));
  const std::set<std::string> help = OptionsIn(HostOptionsHelp());
  EXPECT_EQ(manual, help);
  // And each one is an option the program takes.
  for (const std::string& option : help) {
    HostOptions options;
    std::string error;
    // The 1 serves options that need a value. The result is ignored, since 1 may not suit the
    // option; only the unknown-option error counts as a failure.
    Parse({option.c_str(), "1"}, options, error);
    EXPECT_NE(error, "unknown option '" + option + "'");
  }
}

}  // namespace
