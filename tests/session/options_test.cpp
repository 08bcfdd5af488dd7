// The command line of both programs: how words become options and names,
// and the one report of a refusal. What each program makes of it is tested
// with the program (command_line_test.cpp, tests/mbklevel/program_test.cpp).
#include "session/options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks how a command line is split into options and names, and how a refusal is worded. ReadLine
// declares the same three options for every line it is given, parses it and returns a Read holding
// either what was found or the text of the refusal. Two tests compare that with expected values;
// the help test declares its own line, to see HelpAsked leave Parse itself. The last test checks
// the report alone, without parsing.
struct Read {
  std::vector<std::string> names;
  bool quiet = false;
  std::optional<std::string> output;
  int scale = 2;
  std::string error;  // the refusal, or empty
};

Read ReadLine(const std::vector<std::string>& arguments) {
  Read read;
  session::CommandLine line;
  // Each option is tied to a field of read, so Parse fills them in; an option that is absent
  // leaves the field's initial value.
  line.Flag("-q,--quiet", read.quiet);
  line.Text("-o,--output", read.output);
  line.Number("--scale", read.scale, 1, 16);
  try {
    // When Parse throws, names stays empty and only error tells what happened.
    read.names = line.Parse(arguments).names;
  } catch (const session::UsageError& e) {
    read.error = e.what();
  }
  return read;
}

TEST(CommandLineWords, ValuesAndNamesWhereverTheyStand) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> names;
    std::optional<std::string> output;
    bool quiet;
  };
  const Case cases[] = {
      {{"a", "-o", "x", "b"}, {"a", "b"}, "x", false},
      {{"-ox", "a"}, {"a"}, "x", false},
      {{"-qo", "x"}, {}, "x", true},
      {{"--output=a=b"}, {}, "a=b", false},
      {{"-o", "-"}, {}, "-", false},
      {{"-o", "--", "a"}, {"a"}, "--", false},
      {{"-o", "--quiet"}, {}, "--quiet", false},
      {{"--output=", "x"}, {}, "x", false},
      {{"-", "--", "-q", "--", ""}, {"-", "-q", "--", ""}, std::nullopt, false},
      {{"--quiet=", "-q", "-q"}, {}, std::nullopt, true},
  };
  for (const Case& c : cases) {
    const Read read = ReadLine(c.arguments);
    // The first word identifies the failing row, so every row needs at least one.
    EXPECT_EQ(read.error, "") << c.arguments[0];
    EXPECT_EQ(read.names, c.names) << c.arguments[0];
    EXPECT_EQ(read.output, c.output) << c.arguments[0];
    EXPECT_EQ(read.quiet, c.quiet) << c.arguments[0];
  }
}

TEST(CommandLineWords, RefusalsNameTheOptionAndQuoteTheWord) {
  // The q of the cluster is accepted, so only x is named, with a dash of its own.
  EXPECT_EQ(ReadLine({"-qx"}).error, "unknown option '-x'");
  EXPECT_EQ(ReadLine({"a", "--quiet=no"}).error, "--quiet takes no value");
  EXPECT_EQ(ReadLine({"-q", "-o"}).error, "-o needs a value");
  EXPECT_EQ(ReadLine({"-qo"}).error, "-o needs a value");
  // A sign is refused even though 3 lies in the range.
  EXPECT_EQ(ReadLine({"--scale", "+3"}).error, "--scale takes a whole number from 1 to 16, not '+3'");
  // Too large for a 32-bit int, yet it gets the same message as any number out of range.
  EXPECT_EQ(ReadLine({"--scale", "99999999999"}).error, "--scale takes a whole number from 1 to 16, not '99999999999'");
}

TEST(CommandLineWords, HelpIsAskedWhateverElseTheLineHolds) {
  // Help wins after an unknown option and even where -o would otherwise take the next word as its
  // value.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"--nonsense", "-h"}, {"-o", "--help"}, {"-qh"}}) {
    bool quiet = false;
    std::optional<std::string> output;
    session::CommandLine line;
    line.Flag("-q,--quiet", quiet);
    line.Text("-o,--output", output);
    EXPECT_THROW(line.Parse(arguments), session::HelpAsked) << arguments[0];
  }
  // After -- the same word is a plain name.
  EXPECT_EQ(ReadLine({"--", "-h"}).names, std::vector<std::string>{"-h"});
}

TEST(UsageReport, OneLineThenTheUsageLineAndStatusTwo) {
  std::ostringstream err;
  EXPECT_EQ(session::ReportUsageError(err, "mbklevel show", "show takes one level",
                                      session::UsageLine("mbklevel show NAME", "mbklevel show --help")),
            2);
  EXPECT_EQ(err.str(),
            "mbklevel show: show takes one level\nusage: mbklevel show NAME (mbklevel show --help tells more)\n");
}

}  // namespace
