// mbklevel lint: whether each level can be finished, one finding a line,
// or as JSON for tools.
#include <nlohmann/json.hpp>
#include <ostream>

#include "level/analysis.h"
#include "level/format.h"
#include "mbklevel/commands.h"

namespace mbklevel {

namespace {

using level::Finding;
using level::FindingKind;
using level::Severity;

// There is no default case, so a compiler that warns of unhandled enumerators points here when a
// severity is added. Until it gets a case, a new one would read as "note".
const char* SeverityWords(Severity severity) {
  switch (severity) {
    case Severity::CannotBeFinished:
      return "cannot be finished";
    case Severity::ProbableMistake:
      return "probably a mistake";
    case Severity::Note:
      break;
  }
  return "note";
}

// The same three severities as SeverityWords, spelled without spaces as JSON values. Tools may
// compare these strings, so rewording the text output should leave them alone.
const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::CannotBeFinished:
      return "cannot-be-finished";
    case Severity::ProbableMistake:
      return "probable-mistake";
    case Severity::Note:
      break;
  }
  return "note";
}

// As with the severities, the last kind leaves the switch by break: a new kind without a case of
// its own would be reported as "pick-ups".
const char* KindName(FindingKind kind) {
  switch (kind) {
    case FindingKind::NoMombak:
      return "no-mombak";
    case FindingKind::MombakOnWall:
      return "mombak-on-wall";
    case FindingKind::NothingToPickUp:
      return "nothing-to-pick-up";
    case FindingKind::UnreachablePickUp:
      return "unreachable-pick-up";
    case FindingKind::SecondMombak:
      return "second-mombak";
    case FindingKind::MombakNotFirst:
      return "mombak-not-first";
    case FindingKind::EnemyOnWall:
      return "enemy-on-wall";
    case FindingKind::EnemyOnFilter:
      return "enemy-on-filter";
    case FindingKind::SharedCell:
      return "shared-cell";
    case FindingKind::LoneTeleporter:
      return "lone-teleporter";
    case FindingKind::EnemyCannotReachMombak:
      return "enemy-cannot-reach-mombak";
    case FindingKind::ReachableCells:
      return "reachable-cells";
    case FindingKind::PickUps:
      break;
  }
  return "pick-ups";
}

// A finding about a creature, or the lack of MOMBAK, is told of the
// creature file; one about blocks of the level file.
const std::filesystem::path& FileOf(const Finding& finding, const level::PairBytes& pair) {
  // Record 0 means that the finding is about no creature record. NoMombak needs its own test
  // because a missing creature has no record to point to. The result refers into pair, which must
  // outlive it.
  return finding.record != 0 || finding.kind == FindingKind::NoMombak ? pair.creatureFile : pair.levelFile;
}

// The pair read whole as the editor loads it, except that MOMBAK out of
// place or twice is left to the analysis to tell.
platform::Result<level::Level> Decode(const level::PairBytes& pair) {
  // Wraps a decoder's error as a PairRefusal, so that level::Describe words it and names the file
  // at fault.
  const auto damaged = [](const std::filesystem::path& file, level::PairFile which, const level::FormatError& error) {
    return platform::Fail(platform::Error{
        level::Describe(level::PairRefusal{level::PairRefusal::Kind::Damaged, which, file, "", error})});
  };
  level::Level level;
  // The level file is decoded first, so when both files are damaged only this one is told.
  const auto field = level::DecodeLevel(pair.level);
  if (!field) return damaged(pair.levelFile, level::PairFile::Level, field.error());
  level.field = *field;
  const auto records = level::DecodeCreatures(pair.creatures, level::MombakPlace::Anywhere);
  if (!records) return damaged(pair.creatureFile, level::PairFile::Creatures, records.error());
  level::SetCreatures(level.creatures, *records);
  return level;
}

// A finding about creature 3 at column 4, row 7 becomes the file, then ": creature 3, cell 4,7:
// probably a mistake: " and the description. The line is only added to the buffer; RunLint decides
// when it is printed.
void AppendLine(std::string& lines, const Finding& finding, const level::PairBytes& pair) {
  lines += Shown(FileOf(finding, pair));
  lines += ": ";
  if (finding.record != 0) lines += "creature " + std::to_string(finding.record) + ", ";
  if (finding.HasCell()) lines += "cell " + std::to_string(finding.column) + "," + std::to_string(finding.row) + ": ";
  lines += SeverityWords(level::SeverityOf(finding.kind));
  lines += ": ";
  lines += level::Describe(finding);
  lines += '\n';
}

// Keys that do not apply are left out rather than written as 0 or null, so a reader must test for
// their presence.
nlohmann::ordered_json FindingJson(const Finding& finding, const level::PairBytes& pair) {
  nlohmann::ordered_json json;
  json["severity"] = SeverityName(level::SeverityOf(finding.kind));
  json["kind"] = KindName(finding.kind);
  json["file"] = Shown(FileOf(finding, pair));
  if (finding.HasCell()) {
    json["column"] = finding.column;
    json["row"] = finding.row;
  }
  if (finding.record != 0) json["creature"] = finding.record;
  if (finding.other != 0) json["other"] = finding.other;
  if (finding.kind == FindingKind::UnreachablePickUp) json["block"] = finding.block;
  // Only a note without a cell carries a count, as it speaks of the level as a whole and not of
  // one place.
  if (level::SeverityOf(finding.kind) == Severity::Note && !finding.HasCell()) json["count"] = finding.count;
  json["message"] = level::Describe(finding);
  return json;
}

}  // namespace

// Each level is read, decoded and analysed on its own, and a failure does not stop the rest.
// Status starts as Success and only ever turns to Failed, so one bad level decides the exit code
// wherever it stands in the list.
int RunLint(std::span<const std::string> args, Context& io) {
  bool quiet = false, strict = false;
  std::string format = "text";
  session::CommandLine line;
  line.Flag("-q,--quiet", quiet);
  line.Flag("--strict", strict);
  line.Choice("--format", format, {"text", "json"});
  const auto parsed = line.Parse(args);
  if (parsed.names.empty()) throw UsageError("lint needs at least one level");
  for (const std::string& given : parsed.names)
    if (given == "-") throw UsageError("lint reads a pair of files, not standard input");
  const bool json = format == "json";

  int status = Success;
  std::string lines;
  nlohmann::ordered_json levels = nlohmann::ordered_json::array();
  for (const std::string& given : parsed.names) {
    const LevelName name = NameLevel(given);
    auto pair = ReadPair(io.files, name);
    // A pair that cannot be read and one that cannot be decoded end up in the same error path
    // below.
    platform::Result<level::Level> level = pair ? Decode(*pair) : platform::Fail(pair.error());
    if (!level) {
      status = Failed;
      // With --quiet not even the error is printed; the exit status alone tells of it.
      if (quiet) continue;
      if (json) levels.push_back({{"level", Shown(name.folder / name.base)}, {"error", level.error().message}});
      // Findings of earlier levels are still in the buffer and go out before this error, which
      // keeps the messages in the order of the levels. For JSON the buffer is empty.
      io.out << lines;
      lines.clear();
      io.err << "mbklevel: " << level.error().message << "\n";
      continue;
    }
    const level::Analysis analysis = level::Analyse(*level);
    // A level that can be finished but holds one probable mistake passes by default and fails with
    // --strict.
    if (!analysis.CanBeFinished() || (strict && analysis.HasProbableMistakes())) status = Failed;
    if (quiet) continue;
    if (json) {
      nlohmann::ordered_json findings = nlohmann::ordered_json::array();
      for (const Finding& finding : analysis.findings) findings.push_back(FindingJson(finding, *pair));
      levels.push_back({{"level", Shown(name.folder / name.base)},
                        {"canBeFinished", analysis.CanBeFinished()},
                        {"probableMistakes", analysis.Count(Severity::ProbableMistake)},
                        {"reachableCells", analysis.reachableCells},
                        {"pickUps", analysis.pickUps},
                        {"findings", std::move(findings)}});
      continue;
    }
    for (const Finding& finding : analysis.findings) AppendLine(lines, finding, *pair);
    // The shift binds tighter than the comparison: text is passed on once it exceeds 65536 bytes,
    // so a long list of levels does not pile up in memory. JSON has to wait for the end, being one
    // array.
    if (lines.size() > 1 << 16) {
      io.out << lines;
      lines.clear();
    }
  }
  // With --quiet the last branch runs for either format, but nothing was ever added to lines, so
  // it prints nothing.
  if (json && !quiet)
    io.out << levels.dump(2) << "\n";
  else
    io.out << lines;
  return status;
}

}  // namespace mbklevel
