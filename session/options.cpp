#include "session/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <functional>
#include <system_error>

namespace session {

namespace {

// Digits with an optional minus sign, nothing around them.
std::optional<int> WholeNumber(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// "a, b or c".
std::string Alternatives(const std::vector<std::string>& words) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
    text += words[i];
  }
  return text;
}

// The option that a word of the command line names: "--scale" of
// "--scale=" and "-o" of "-qo" (the last of a cluster of short options is
// the one that takes a value).
std::string OptionNamed(const std::string& word) {
  if (word.starts_with("--")) return word.substr(0, word.find('='));
  return word.size() > 1 ? std::string{'-', word.back()} : word;
}

// "-h" or "--help" stands among the options (before any "--"), wherever it
// is: as the value of another option too, and beside whatever is wrong.
bool AsksForHelp(std::span<const std::string> arguments) {
  for (const std::string& word : arguments) {
    if (word == "--") return false;
    if (word == "-h" || word == "--help") return true;
  }
  return false;
}

}  // namespace

std::string Quoted(std::string_view word) { return "'" + std::string(word) + "'"; }

std::string UsageLine(std::string_view synopsis, std::string_view help) {
  return "usage: " + std::string(synopsis) + " (" + std::string(help) + " tells more)";
}

int ReportUsageError(std::ostream& err, std::string_view who, std::string_view what, std::string_view usageLine) {
  err << who << ": " << what << "\n" << usageLine << "\n";
  return UsageStatus;
}

// CLI11 splits the words: long and short options, "=" and clusters, the
// values, "--". Unknown options and the other words come back as its
// extras; the values are checked here, after the whole line is read, so
// that every refusal is worded the same way in both programs.
struct CommandLine::Parser {
  CLI::App app;
  std::vector<std::function<void()>> checks;
  bool help = false;

  CLI::Option* ValueOption(const std::string& names) {
    return app.add_option(names)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
};

CommandLine::CommandLine() : parser(std::make_unique<Parser>()) {
  parser->app.set_help_flag();
  parser->app.allow_extras();
  Flag("-h,--help", parser->help);
}

CommandLine::~CommandLine() = default;

void CommandLine::Flag(const std::string& names, bool& given) {
  // CLI11 keeps the value of "--name=value" as the flag's result, and the
  // default "{...}" of each name for a bare one: a NUL, which no word of a
  // real command line holds, tells the two apart.
  const std::string bare(1, '\0');
  std::string withDefaults;
  for (size_t start = 0, comma = 0; comma != std::string::npos; start = comma + 1) {
    comma = names.find(',', start);
    withDefaults += (start == 0 ? "" : ",") + names.substr(start, comma - start) + "{" + bare + "}";
  }
  CLI::Option* option = parser->app.add_flag(withDefaults);
  parser->checks.push_back([option, &given, bare] {
    for (const std::string& result : option->results())
      if (result != bare) throw UsageError(option->get_name() + " takes no value");
    if (option->count() > 0) given = true;
  });
}

void CommandLine::Text(const std::string& names, std::optional<std::string>& value) {
  CLI::Option* option = parser->ValueOption(names);
  parser->checks.push_back([option, &value] {
    if (option->count() > 0) value = option->results().back();
  });
}

void CommandLine::Number(const std::string& names, int& value, int low, int high) {
  CLI::Option* option = parser->ValueOption(names);
  parser->checks.push_back([option, &value, low, high] {
    if (option->count() == 0) return;
    const std::string& text = option->results().back();
    const std::optional<int> number = WholeNumber(text);
    if (!number || *number < low || *number > high)
      throw UsageError(option->get_name() + " takes a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high) + ", not " + Quoted(text));
    value = *number;
  });
}

void CommandLine::Choice(const std::string& names, std::string& value, std::vector<std::string> words) {
  CLI::Option* option = parser->ValueOption(names);
  parser->checks.push_back([option, &value, words = std::move(words)] {
    if (option->count() == 0) return;
    const std::string& given = option->results().back();
    if (std::find(words.begin(), words.end(), given) == words.end())
      throw UsageError(option->get_name() + " takes " + Alternatives(words) + ", not " + Quoted(given));
    value = given;
  });
}

CommandLine::Parsed CommandLine::Parse(std::span<const std::string> arguments) {
  Parsed parsed;
  try {
    // CLI11 takes the words last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
      parser->app.parse(reversed);
    } catch (const CLI::ArgumentMismatch&) {
      // An option takes the next word as its value whatever it is, so a
      // value is missing only where the line ends.
      throw UsageError(OptionNamed(arguments.back()) + " needs a value");
    } catch (const CLI::ParseError& e) {
      throw UsageError(e.what());
    }
    bool optionsEnded = false;
    for (const std::string& word : parser->app.remaining()) {
      if (!optionsEnded && word == "--") {
        optionsEnded = true;
        continue;
      }
      if (!optionsEnded && word.size() > 1 && word[0] == '-') throw UsageError("unknown option " + Quoted(word));
      parsed.names.push_back(word);
    }
    for (const auto& check : parser->checks) check();
  } catch (const UsageError&) {
    if (AsksForHelp(arguments)) throw HelpAsked{};
    throw;
  }
  if (parser->help || AsksForHelp(arguments)) throw HelpAsked{};
  return parsed;
}

}  // namespace session
