// Whether a level can be finished: which cells MOMBAK can reach, and what
// stands in his way or looks like a slip of the designer's hand. It is a
// function of the level alone, so that the level tool, the editor and the
// page tell the same.
//
// The rules come from what the blocks do: no creature passes a border-line
// piece (1..11); MOMBAK passes the filters (19, 20), enemies do not; a
// teleporter (17) sends a creature to another teleporter, so teleporters
// join each other and a single one has nowhere to send; the items 12 and
// 16 and the berserk item 13 are there to be picked up. Ours are these
// assumptions: a creature moves one cell up, down, left or right; the
// edges of the grid do not wrap; the empty cell (0), the blocks without a
// function (14, 15) and the deadly cross (18, deadly only when it lights
// up) can be walked on. A number that is no block (above 20) is taken as a
// wall.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "level/level.h"

namespace level {

enum class Severity {
  CannotBeFinished,  // the level cannot be won as it stands
  ProbableMistake,   // almost surely not what the designer meant
  Note,              // for the designer to know; it may be deliberate
};

enum class FindingKind {
  // Cannot be finished.
  NoMombak,
  MombakOnWall,       // cell, record
  NothingToPickUp,    // no item, berserk item or jewel in the grid
  UnreachablePickUp,  // cell, block (12, 13 or 16)
  // Probably a mistake.
  SecondMombak,    // cell, record; other: the first MOMBAK
  MombakNotFirst,  // cell, record: the editor keeps MOMBAK in record 1
  EnemyOnWall,     // cell, record
  EnemyOnFilter,   // cell, record
  SharedCell,      // cell, record; other: the first creature on the cell
  LoneTeleporter,  // cell
  // For the designer to know.
  EnemyCannotReachMombak,  // cell, record
  ReachableCells,          // count
  PickUps,                 // count
};

Severity SeverityOf(FindingKind kind);

struct Finding {
  FindingKind kind = FindingKind::NoMombak;
  int16_t column = 0, row = 0;  // the cell; 0, 0 for a finding of the whole level
  int16_t record = 0;           // the creature's record number, 0 when none
  int16_t other = 0;            // the other creature's record, for SecondMombak and SharedCell
  int16_t block = 0;            // the block at the cell, for UnreachablePickUp
  int count = 0;                // for ReachableCells and PickUps
  bool HasCell() const { return column != 0; }
  bool operator==(const Finding&) const = default;
};

// The finding in words, without its cell or record: "a jewel MOMBAK cannot
// reach", "shares its cell with creature 1".
std::string Describe(const Finding& finding);

// Cells by their index in the field (row - 2) * 29 + (column - 2).
using CellSet = std::bitset<CellCount>;

struct Analysis {
  // The most severe first; within a severity in the order of FindingKind,
  // then by record, then by row and column.
  std::vector<Finding> findings;
  CellSet reached;      // the cells MOMBAK can reach (none without a MOMBAK)
  CellSet unreachable;  // cells MOMBAK could walk on but cannot reach
  int reachableCells = 0;
  int pickUps = 0;  // items, berserk items and jewels in the grid
  int unreachablePickUps = 0;

  bool CanBeFinished() const;
  bool HasProbableMistakes() const;
  int Count(Severity severity) const;
};

Analysis Analyse(const Level& level);

// Whether a creature of the type can move onto the block (type 1 is MOMBAK).
constexpr bool Passable(int16_t block, int16_t creatureType) {
  if (!IsBlock(block) || IsBorderPiece(block)) return false;
  return (block != 19 && block != 20) || creatureType == Mombak;  // the filters
}

constexpr int CellIndex(int column, int row) { return (row - FirstRow) * Columns + (column - FirstColumn); }

}  // namespace level
