// The command line as both programs read it: one parser, one wording of a
// refusal, one way to report it. mbkedit's command line and every command of
// mbklevel declare their options here and get back the words that are not
// options.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace session {

// The exit status of a command line that is refused.
constexpr int UsageStatus = 2;

// A command line that cannot be taken; what() is one line saying what is
// wrong, without the program's name.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The command line asks for the help instead of a run.
struct HelpAsked {};

// A word of the command line as a message shows it: 'word'.
std::string Quoted(std::string_view word);

// The usage line of a refusal: "usage: SYNOPSIS (HELP tells more)", where
// HELP is the command that prints the whole help.
std::string UsageLine(std::string_view synopsis, std::string_view help);

// The one report of a refused command line: "WHO: WHAT" and the usage line
// on err. Returns UsageStatus.
int ReportUsageError(std::ostream& err, std::string_view who, std::string_view what, std::string_view usageLine);

// The options a program or a command takes. Names are written as
// "-o,--output" or "--scale". Every option may come before, between or
// after the other words; "--name value" and "--name=value" are the same,
// as are "-o value" and "-ovalue"; "--" ends the options; "-" alone is a
// word, not an option. An option given twice counts with its last value.
// -h and --help are known to every command line.
class CommandLine {
 public:
  CommandLine();
  ~CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // An option without a value; "--name=value" is refused, and "--name=",
  // which gives no value, is the option alone.
  void Flag(const std::string& names, bool& given);
  // An option with a value of any text. Its value is the next word whatever
  // it is ("-o -" and "-o --" give "-" and "--"); "--name=" gives none and
  // takes the next word too.
  void Text(const std::string& names, std::optional<std::string>& value);
  // A whole number from low to high; left as it is when not given.
  void Number(const std::string& names, int& value, int low, int high);
  // One of a few words; left as it is when not given.
  void Choice(const std::string& names, std::string& value, std::vector<std::string> words);

  struct Parsed {
    std::vector<std::string> names;  // the words that are not options, in order
  };
  // Throws HelpAsked when -h or --help is given, whatever else the line
  // holds. Throws UsageError: an unknown option, an option without its
  // value, a value given to a flag, a number or a word out of its range.
  Parsed Parse(std::span<const std::string> arguments);

 private:
  struct Parser;
  std::unique_ptr<Parser> parser;
};

}  // namespace session
