#include "level/analysis.h"

#include <algorithm>
#include <array>
#include <span>

namespace level {
namespace {

constexpr int16_t Item = 12, Berserk = 13, Jewel = 16, Teleporter = 17, FilterA = 19, FilterB = 20;
constexpr int16_t Unvisited = -1;

// The field with a ring of wall around it, so that a search needs no test
// for the edges: cell (c, r) is element (r - 1) * PaddedWidth + (c - 1).
constexpr int PaddedWidth = Columns + 2;
constexpr int PaddedCells = PaddedWidth * (Rows + 2);
constexpr std::array<int16_t, CellCount> PaddedOf = [] {
  std::array<int16_t, CellCount> padded{};
  for (int cell = 0; cell < CellCount; ++cell)
    padded[cell] = static_cast<int16_t>((cell / Columns + 1) * PaddedWidth + cell % Columns + 1);
  return padded;
}();
constexpr int Padded(int cell) { return PaddedOf[cell]; }
constexpr uint8_t MombakPasses = 1, EnemiesPass = 2, IsTeleporter = 4;

using Passes = std::array<uint8_t, PaddedCells>;
using Labels = std::array<int16_t, PaddedCells>;

bool IsPickUp(int16_t block) { return block == Item || block == Berserk || block == Jewel; }
bool IsFilter(int16_t block) { return block == FilterA || block == FilterB; }

// A record that stands in the field as a creature; one that the table
// could not hold (a type or cell out of range) is left out.
bool Placed(const CreatureRecord& record) {
  return record.inUse && IsCreatureType(record.type) && InGrid(record.column, record.row);
}

// Labels with id every cell a creature whose bit is set in passes reaches
// from the starts: the starts themselves, wherever they stand, then the
// passable cells beside each reached cell and, from a teleporter, every
// other teleporter (with two or more: a single one sends nowhere). Cells
// already labelled are not entered again.
void Flood(const Passes& passes, uint8_t bit, std::span<const int16_t> starts, const std::vector<int>& teleporters,
           Labels& labels, int16_t id) {
  std::array<int16_t, PaddedCells> queue;
  int head = 0, tail = 0;
  for (int16_t start : starts) {
    labels[start] = id;
    queue[tail++] = start;
  }
  bool jumped = teleporters.size() < 2;
  const auto visit = [&](int n) {
    if (labels[n] == Unvisited && (passes[n] & bit) != 0) {
      labels[n] = id;
      queue[tail++] = static_cast<int16_t>(n);
    }
  };
  while (head < tail) {
    const int at = queue[head++];
    visit(at - 1);
    visit(at + 1);
    visit(at - PaddedWidth);
    visit(at + PaddedWidth);
    if (!jumped && (passes[at] & IsTeleporter) != 0) {
      jumped = true;
      for (int t : teleporters) visit(t);
    }
  }
}

Finding At(FindingKind kind, const CreatureRecord& record, int index) {
  Finding finding{kind};
  finding.column = record.column;
  finding.row = record.row;
  finding.record = static_cast<int16_t>(index);
  return finding;
}

}  // namespace

Severity SeverityOf(FindingKind kind) {
  switch (kind) {
    case FindingKind::NoMombak:
    case FindingKind::MombakOnWall:
    case FindingKind::NothingToPickUp:
    case FindingKind::UnreachablePickUp:
      return Severity::CannotBeFinished;
    case FindingKind::SecondMombak:
    case FindingKind::MombakNotFirst:
    case FindingKind::EnemyOnWall:
    case FindingKind::EnemyOnFilter:
    case FindingKind::SharedCell:
    case FindingKind::LoneTeleporter:
      return Severity::ProbableMistake;
    case FindingKind::EnemyCannotReachMombak:
    case FindingKind::ReachableCells:
    case FindingKind::PickUps:
      break;
  }
  return Severity::Note;
}

std::string Describe(const Finding& finding) {
  switch (finding.kind) {
    case FindingKind::NoMombak:
      return "there is no MOMBAK";
    case FindingKind::MombakOnWall:
      return "MOMBAK stands on a border line, which no creature can pass";
    case FindingKind::NothingToPickUp:
      return "there is nothing to pick up: no item, berserk item or jewel";
    case FindingKind::UnreachablePickUp:
      return std::string(finding.block == Jewel     ? "a jewel"
                         : finding.block == Berserk ? "a berserk item"
                                                    : "an item") +
             " MOMBAK cannot reach";
    case FindingKind::SecondMombak:
      return "a second MOMBAK (the first is creature " + std::to_string(finding.other) + ")";
    case FindingKind::MombakNotFirst:
      return "MOMBAK is not the first creature, as the editor keeps him";
    case FindingKind::EnemyOnWall:
      return "an enemy on a border line, which no creature can pass";
    case FindingKind::EnemyOnFilter:
      return "an enemy on a filter, which enemies cannot pass";
    case FindingKind::SharedCell:
      return "shares its cell with creature " + std::to_string(finding.other);
    case FindingKind::LoneTeleporter:
      return "the only teleporter: it has no other to send a creature to";
    case FindingKind::EnemyCannotReachMombak:
      return "this enemy can never reach MOMBAK";
    case FindingKind::ReachableCells:
      return "MOMBAK can reach " + std::to_string(finding.count) + (finding.count == 1 ? " cell" : " cells");
    case FindingKind::PickUps:
      return std::to_string(finding.count) + (finding.count == 1 ? " thing" : " things") + " to pick up";
  }
  return "";
}

bool Analysis::CanBeFinished() const { return Count(Severity::CannotBeFinished) == 0; }
bool Analysis::HasProbableMistakes() const { return Count(Severity::ProbableMistake) != 0; }
int Analysis::Count(Severity severity) const {
  return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                        [&](const Finding& f) { return SeverityOf(f.kind) == severity; }));
}

Analysis Analyse(const Level& level) {
  Analysis analysis;
  const std::array<int16_t, CellCount>& cells = level.field.cells();
  // What each block lets pass, looked up rather than tested: a search of
  // random levels is mostly mispredicted branches.
  static constexpr std::array<uint8_t, 256> BlockPasses = [] {
    std::array<uint8_t, 256> passes{};
    for (int block = 0; block <= HighestBlock; ++block)
      passes[block] = static_cast<uint8_t>((Passable(static_cast<int16_t>(block), Mombak) ? MombakPasses : 0) |
                                           (Passable(static_cast<int16_t>(block), Mombak + 1) ? EnemiesPass : 0) |
                                           (block == Teleporter ? IsTeleporter : 0));
    return passes;
  }();
  Passes passes{};
  std::vector<int> teleporters;  // padded
  int lastTeleporter = 0;
  for (int row = 0, i = 0; row < Rows; ++row) {
    for (int column = 0; column < Columns; ++column, ++i) {
      const int16_t block = cells[i];
      const uint8_t bits = IsBlock(block) ? BlockPasses[block] : 0;
      passes[(row + 1) * PaddedWidth + column + 1] = bits;
      analysis.pickUps += IsPickUp(block);
      if (bits & IsTeleporter) {
        teleporters.push_back((row + 1) * PaddedWidth + column + 1);
        lastTeleporter = i;
      }
    }
  }

  const CreatureTable& table = level.creatures;
  const int count = std::clamp<int>(table.count, 0, MaxCreatures);
  int mombak = 0;  // the record of the first MOMBAK
  for (int i = 1; i <= count && mombak == 0; ++i)
    if (Placed(table.Record(i)) && table.Record(i).type == Mombak) mombak = i;

  Labels reach;
  reach.fill(Unvisited);
  if (mombak != 0) {
    const CreatureRecord& him = table.Record(mombak);
    const int16_t start = static_cast<int16_t>(Padded(CellIndex(him.column, him.row)));
    Flood(passes, MombakPasses, std::span(&start, 1), teleporters, reach, 0);
  }
  // A word of 64 cells at a time: a bit at a time through the set's
  // references costs more than the search.
  for (int base = 0; base < CellCount; base += 64) {
    uint64_t reached = 0, unreachable = 0;
    for (int k = 0; k < 64 && base + k < CellCount; ++k) {
      const int at = Padded(base + k);
      const uint64_t in = reach[at] == 0 ? 1 : 0;
      reached |= in << k;
      unreachable |= ((in ^ 1) & static_cast<uint64_t>(passes[at] & MombakPasses)) << k;
    }
    analysis.reached |= CellSet(reached) << base;
    analysis.unreachable |= CellSet(unreachable) << base;
  }
  analysis.reachableCells = static_cast<int>(analysis.reached.count());

  std::vector<Finding>& findings = analysis.findings;
  const auto add = [&](Finding finding) { findings.push_back(finding); };

  // Cannot be finished.
  if (mombak == 0) add({FindingKind::NoMombak});
  if (mombak != 0 && IsBorderPiece(level.field.At(table.Record(mombak).column, table.Record(mombak).row)))
    add(At(FindingKind::MombakOnWall, table.Record(mombak), mombak));
  if (analysis.pickUps == 0) add({FindingKind::NothingToPickUp});
  // Without a MOMBAK nothing can be reached, which the first finding says.
  if (mombak != 0) {
    for (int i = 0; i < CellCount; ++i) {
      if (!IsPickUp(cells[i]) || analysis.reached.test(i)) continue;
      Finding finding{FindingKind::UnreachablePickUp};
      finding.column = static_cast<int16_t>(FirstColumn + i % Columns);
      finding.row = static_cast<int16_t>(FirstRow + i / Columns);
      finding.block = cells[i];
      add(finding);
      ++analysis.unreachablePickUps;
    }
  }

  // Probably a mistake.
  for (int i = mombak + 1; mombak != 0 && i <= count; ++i) {
    if (!Placed(table.Record(i)) || table.Record(i).type != Mombak) continue;
    Finding finding = At(FindingKind::SecondMombak, table.Record(i), i);
    finding.other = static_cast<int16_t>(mombak);
    add(finding);
  }
  if (mombak > 1) add(At(FindingKind::MombakNotFirst, table.Record(mombak), mombak));
  for (FindingKind kind : {FindingKind::EnemyOnWall, FindingKind::EnemyOnFilter}) {
    for (int i = 1; i <= count; ++i) {
      const CreatureRecord& record = table.Record(i);
      if (!Placed(record) || record.type == Mombak) continue;
      const int16_t block = level.field.At(record.column, record.row);
      if (kind == FindingKind::EnemyOnWall ? IsBorderPiece(block) : IsFilter(block)) add(At(kind, record, i));
    }
  }
  for (int i = 1; i <= count; ++i) {
    const CreatureRecord& record = table.Record(i);
    if (!Placed(record)) continue;
    for (int j = 1; j < i; ++j) {
      const CreatureRecord& before = table.Record(j);
      if (!Placed(before) || before.column != record.column || before.row != record.row) continue;
      Finding finding = At(FindingKind::SharedCell, record, i);
      finding.other = static_cast<int16_t>(j);
      add(finding);
      break;
    }
  }
  if (teleporters.size() == 1) {
    Finding finding{FindingKind::LoneTeleporter};
    finding.column = static_cast<int16_t>(FirstColumn + lastTeleporter % Columns);
    finding.row = static_cast<int16_t>(FirstRow + lastTeleporter / Columns);
    add(finding);
  }

  // For the designer to know. Enemies move alike, so one search, back
  // from every cell MOMBAK reaches that an enemy could stand on, finds the
  // cells from which an enemy can reach him; an enemy can when its cell, or
  // a cell it can step into, is one of them.
  if (mombak != 0) {
    Labels towards;
    bool searched = false;
    for (int i = 1; i <= count; ++i) {
      const CreatureRecord& record = table.Record(i);
      if (!Placed(record) || record.type == Mombak) continue;
      if (!searched) {
        towards.fill(Unvisited);
        std::array<int16_t, PaddedCells> starts;
        int n = 0;
        for (int at = 0; at < PaddedCells; ++at) {
          starts[n] = static_cast<int16_t>(at);
          n += reach[at] == 0 && (passes[at] & EnemiesPass) != 0;
        }
        Flood(passes, EnemiesPass, std::span(starts.data(), n), teleporters, towards, 0);
        searched = true;
      }
      const int at = Padded(CellIndex(record.column, record.row));
      // The ring around the field is never labelled.
      const auto leads = [&](int n) { return towards[n] == 0; };
      const bool reaches = reach[at] == 0 || leads(at) || leads(at - 1) || leads(at + 1) || leads(at - PaddedWidth) ||
                           leads(at + PaddedWidth);
      if (!reaches) add(At(FindingKind::EnemyCannotReachMombak, record, i));
    }
  }
  Finding reachable{FindingKind::ReachableCells};
  reachable.count = analysis.reachableCells;
  add(reachable);
  Finding pickUps{FindingKind::PickUps};
  pickUps.count = analysis.pickUps;
  add(pickUps);
  return analysis;
}

}  // namespace level
