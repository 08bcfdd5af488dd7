#include "level/analysis.h"

#include <algorithm>
#include <array>

namespace level {
namespace {

constexpr int16_t Item = 12, Berserk = 13, Jewel = 16, Teleporter = 17, FilterA = 19, FilterB = 20;
constexpr int16_t Unvisited = -1;

using Cells = std::array<int16_t, CellCount>;
using Labels = std::array<int16_t, CellCount>;

bool IsPickUp(int16_t block) { return block == Item || block == Berserk || block == Jewel; }
bool IsFilter(int16_t block) { return block == FilterA || block == FilterB; }

// A record that stands in the field as a creature; one that the table
// could not hold (a type or cell out of range) is left out.
bool Placed(const CreatureRecord& record) {
  return record.inUse && IsCreatureType(record.type) && InGrid(record.column, record.row);
}

// Labels every cell a creature of the type reaches from start with id: the
// start itself, wherever it stands, then the passable cells beside each
// reached cell and, from a teleporter, every other teleporter. Cells
// already labelled are not entered again.
void Flood(const Cells& cells, int start, int16_t type, const std::vector<int>& teleporters, Labels& labels,
           int16_t id) {
  std::array<int16_t, CellCount> queue;
  int head = 0, tail = 0;
  labels[start] = id;
  queue[tail++] = static_cast<int16_t>(start);
  bool jumped = teleporters.size() < 2;  // a single teleporter sends nowhere
  const auto visit = [&](int n) {
    if (labels[n] == Unvisited && Passable(cells[n], type)) {
      labels[n] = id;
      queue[tail++] = static_cast<int16_t>(n);
    }
  };
  while (head < tail) {
    const int at = queue[head++];
    const int column = at % Columns;
    if (column > 0) visit(at - 1);
    if (column < Columns - 1) visit(at + 1);
    if (at >= Columns) visit(at - Columns);
    if (at < CellCount - Columns) visit(at + Columns);
    if (!jumped && cells[at] == Teleporter) {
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

bool Passable(int16_t block, int16_t creatureType) {
  if (!IsBlock(block) || IsBorderPiece(block)) return false;
  return !IsFilter(block) || creatureType == Mombak;
}

bool Analysis::CanBeFinished() const { return Count(Severity::CannotBeFinished) == 0; }
bool Analysis::HasProbableMistakes() const { return Count(Severity::ProbableMistake) != 0; }
int Analysis::Count(Severity severity) const {
  return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                        [&](const Finding& f) { return SeverityOf(f.kind) == severity; }));
}

Analysis Analyse(const Level& level) {
  Analysis analysis;
  const Cells& cells = level.field.cells();
  std::vector<int> teleporters;
  for (int i = 0; i < CellCount; ++i) {
    if (cells[i] == Teleporter) teleporters.push_back(i);
    if (IsPickUp(cells[i])) ++analysis.pickUps;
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
    Flood(cells, CellIndex(him.column, him.row), Mombak, teleporters, reach, 0);
  }
  for (int i = 0; i < CellCount; ++i) {
    if (reach[i] == 0)
      analysis.reached.set(i);
    else if (Passable(cells[i], Mombak))
      analysis.unreachable.set(i);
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
    finding.column = static_cast<int16_t>(FirstColumn + teleporters[0] % Columns);
    finding.row = static_cast<int16_t>(FirstRow + teleporters[0] / Columns);
    add(finding);
  }

  // For the designer to know. Enemies move alike, so the cells they can
  // pass are cut into regions once; an enemy can reach MOMBAK when its
  // cell, or a region it can step into, holds a cell MOMBAK can reach.
  if (mombak != 0) {
    Labels regions;
    regions.fill(Unvisited);
    std::array<bool, CellCount> touchesMombak{};
    bool labelled = false;
    for (int i = 1; i <= count; ++i) {
      const CreatureRecord& record = table.Record(i);
      if (!Placed(record) || record.type == Mombak) continue;
      if (!labelled) {
        int16_t next = 0;
        for (int c = 0; c < CellCount; ++c)
          if (regions[c] == Unvisited && Passable(cells[c], 2)) Flood(cells, c, 2, teleporters, regions, next++);
        for (int c = 0; c < CellCount; ++c)
          if (regions[c] != Unvisited && analysis.reached.test(c)) touchesMombak[regions[c]] = true;
        labelled = true;
      }
      const int at = CellIndex(record.column, record.row);
      const int column = at % Columns;
      const auto touches = [&](int n) { return regions[n] != Unvisited && touchesMombak[regions[n]]; };
      const bool reaches = analysis.reached.test(at) || touches(at) || (column > 0 && touches(at - 1)) ||
                           (column < Columns - 1 && touches(at + 1)) || (at >= Columns && touches(at - Columns)) ||
                           (at < CellCount - Columns && touches(at + Columns));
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
