/*
 * Checks how command-line words and a web address's keys become a HostOptions, and what the parser
 * says when it refuses them. The tests go in through Parse, which supplies the program name, so
 * the tables hold just the options. ExpectRefused runs the tables of bad input, one for the
 * command line's spelling and one for the address's. CheckModeOffered is a second step on options
 * already parsed, since it needs the host's list of sizes. The last test holds the manual, the
 * help text and the parser to the same option names.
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

// Takes the words by value, so the program name is put into a copy and not into the caller's
// table. An empty list still gives the parser one word.
bool Parse(std::vector<const char*> words, HostOptions& options, std::string& error,
           OptionSpelling spelling = OptionSpelling::kCommandLine) {
  words.insert(words.begin(), "velmora");
  return ParseHostOptions(static_cast<int>(words.size()), words.data(), options, error, spelling);
}

struct Mistake {
  std::vector<const char*> words;
  const char* message;  // how the message begins
};

void ExpectRefused(const std::vector<Mistake>& mistakes, OptionSpelling spelling) {
  for (const Mistake& mistake : mistakes) {
    HostOptions options;
    std::string error;
    // A failure prints the first word, so a row needs at least one.
    EXPECT_FALSE(Parse(mistake.words, options, error, spelling)) << mistake.words[0];
    // Searching backwards from position 0 can match only at the start, so this is a "begins with"
    // test. A row may therefore stop at "--mode wants" and leave the rest of the wording open.
    EXPECT_EQ(error.rfind(mistake.message, 0), 0u) << error;
  }
}

TEST(HostOptions, ReadsWhatARunAsksFor) {
  HostOptions options;
  std::string error;
  // Flags stand directly before options with values, as in "--window --mode", so a flag that
  // swallowed the next word would show up here.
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
  // This default also bounds a headless run that gives only --start: 250 is refused because it is
  // past 200.
  EXPECT_EQ(options.until, 200.0);
  EXPECT_TRUE(options.shots.empty());
  EXPECT_EQ(options.outputFolder, ".");
  // Outside the 0 to 255 that --volume takes, so "not given" stays distinct from a volume of 0.
  EXPECT_EQ(options.volume, -1);
  EXPECT_EQ(options.aspect, PictureAspect::Wide);
}

TEST(HostOptions, AspectNamesEachShape) {
  struct Case {
    const char* word;
    PictureAspect aspect;
  };
  // Wide is also the default, so the other two rows are the ones that prove the word was read.
  for (const Case& c : {Case{"wide", PictureAspect::Wide}, Case{"4:3", PictureAspect::FourByThree},
                        Case{"stretch", PictureAspect::Stretch}}) {
    HostOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--aspect", c.word}, options, error)) << error;
    EXPECT_EQ(options.aspect, c.aspect) << c.word;
  }
}

TEST(HostOptions, MistakesAreNamed) {
  // The end must be strictly later than the start: 5 and 5 is refused. Aspect words are compared
  // exactly, so a capital letter or a trailing space is a mistake.
  ExpectRefused({
      {{"--fullscreen"}, "unknown option '--fullscreen'"},
      {{"demo.mp4"}, "unknown option 'demo.mp4'"},
      {{"--ok", "1"}, "--ok takes no value, not '1'"},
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
      // The setup dialog lists 16- and 32-bit modes only.
      {{"--mode", "1920x1080x24"}, "--mode wants WIDTHxHEIGHTxBITS with 16 or 32 bits, e.g. 1024x768x16, not '1920x1080x24'"},
      {{"--start", "600.5"}, "--start takes at most 600 seconds, not '600.5'"},
      {{"--start", "99999"}, "--start takes at most 600 seconds, not '99999'"},
      {{"--sound", "alsa"}, "--sound wants"},
      {{"--volume", "256"}, "--volume wants"},
      {{"--mixer", "1.5"}, "--mixer wants"},
      {{"--rate", "44100hz"}, "--rate wants"},
      // The setup dialog's rates are 48, 44, 22, 11 and 8 khz.
      {{"--rate", "96000"}, "--rate wants one of the setup dialog's rates, 48000, 44100, 22050, 11025 or 8000 Hz, not '96000'"},
      {{"--rate", "32000"}, "--rate wants one of the setup dialog's rates"},
      {{"--rate", "7999"}, "--rate wants one of the setup dialog's rates"},
      {{"--aspect"}, "--aspect needs a value"},
      {{"--aspect", "16:9"}, "--aspect wants wide, 4:3 or stretch, not '16:9'"},
      {{"--aspect", "Wide"}, "--aspect wants"},
      {{"--aspect", "4:3 "}, "--aspect wants"},
  }, OptionSpelling::kCommandLine);
}

TEST(HostOptions, TakesTheEdgesOfWhatTheDialogOffers) {
  struct Case {
    std::vector<const char*> words;
    double start;
    int rate;
  };
  // A start of 600 passes although the default end is 200, because these rows lack --headless.
  // Rates match the dialog's by whole thousands, so 48999 counts as 48 while 7999, in the table
  // above, is refused. The number given is kept, not rounded. Rows without --rate expect 0.
  const Case cases[] = {
      {{"--start", "600"}, 600, 0},   {{"--rate", "8000"}, 0, 8000},   {{"--rate", "11025"}, 0, 11025},
      {{"--rate", "22050"}, 0, 22050}, {{"--rate", "44000"}, 0, 44000}, {{"--rate", "48999"}, 0, 48999},
  };
  for (const Case& c : cases) {
    HostOptions options;
    std::string error;
    ASSERT_TRUE(Parse(c.words, options, error)) << error;
    EXPECT_EQ(options.start, c.start);
    EXPECT_EQ(options.rate, c.rate);
  }
}

// A web page hands its address's keys over as options (?start=-5 as --start -5): its mistakes
// name the keys the visitor typed.
TEST(HostOptions, AnAddressesMistakesNameItsKeys) {
  // The words keep their dashes here; the spelling changes only the messages. A value may itself
  // begin with dashes: "--5" is read as the value of start, not as another option.
  ExpectRefused({
      {{"--start", "-5"}, "start= wants a number of seconds, not '-5'"},
      {{"--start", "--5"}, "start= wants a number of seconds, not '--5'"},
      {{"--start", "99999"}, "start= takes at most 600 seconds, not '99999'"},
      {{"--mode", "1920x1080x24"}, "mode= wants WIDTHxHEIGHTxBITS with 16 or 32 bits"},
      {{"--sound", "loud"}, "sound= wants dsound, winmm, a3d or none, not 'loud'"},
      {{"--volume", "300"}, "volume= wants a number from 0 to 255, not '300'"},
      {{"--speed", "2"}, "unknown option 'speed='"},
      {{"--window", "yes"}, "window= takes no value, not 'yes'"},
      {{"--headless", "--start", "30", "--until", "20"}, "until= must be later than start="},
  }, OptionSpelling::kAddress);
}

TEST(HostOptions, AModeMustBeOneTheHostOffers) {
  const std::vector<HostDisplayMode> sizes = {{640, 480}, {1024, 768}, {1280, 720}};
  struct Case {
    std::vector<const char*> words;
    OptionSpelling spelling;
    const char* message;  // empty: offered
  };
  // With no --mode there is nothing to refuse. 1280x768 joins the width of one listed size to the
  // height of another, so both must match the same entry.
  const std::vector<Case> cases = {
      {{}, OptionSpelling::kCommandLine, ""},
      {{"--mode", "1024x768x16"}, OptionSpelling::kCommandLine, ""},
      {{"--mode", "1280x720x32"}, OptionSpelling::kAddress, ""},
      {{"--mode", "1280x768x32"}, OptionSpelling::kCommandLine,
       "--mode wants a size the setup dialog offers here (640x480, 1024x768, 1280x720) at 16 or 32 bits, not "
       "'1280x768x32'"},
      {{"--mode", "1920x1080x16"}, OptionSpelling::kAddress,
       "mode= wants a size the setup dialog offers here (640x480, 1024x768, 1280x720) at 16 or 32 bits, not "
       "'1920x1080x16'"},
  };
  for (const Case& c : cases) {
    HostOptions options;
    std::string error;
    // Each mode here is well formed and has to parse; only the check below knows the host's sizes.
    ASSERT_TRUE(Parse(c.words, options, error)) << error;
    EXPECT_EQ(CheckModeOffered(options, sizes, error, c.spelling), !*c.message) << error;
    // Compares the whole text, so an offered mode must also leave the error empty.
    EXPECT_EQ(error, c.message);
  }
}

// Every option spelled out in a text: "--word". The manual writes its dashes as "\-".
std::set<std::string> OptionsIn(std::string text) {
  // Each replacement shortens the text by one character, so the loop ends. "\-\-out" becomes
  // "--out" in two passes.
  for (size_t at; (at = text.find("\\-")) != std::string::npos;) text.replace(at, 2, "-");
  std::set<std::string> options;
  // A short option counts only at the start or after something other than a dash or a small
  // letter: "-h" is found in "(-h)", but no "-o" in "half-open".
  const std::regex option("--[a-z][a-z-]*|(^|[^-a-z])(-[a-z])\\b");
  // The short form's match includes the character before the dash, so group 2 is taken to drop it.
  // Long options leave that group unmatched and use the whole match.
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
    // The result is ignored on purpose: "1" is a wrong value for some options, and a flag takes
    // none. Only the "unknown option" message counts, and its text must stay the same as the
    // parser's for the comparison to mean anything.
    Parse({option.c_str(), "1"}, options, error);
    EXPECT_NE(error, "unknown option '" + option + "'");
  }
}

}  // namespace
