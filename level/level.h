// The level itself, apart from any screen: a grid of 29 x 17 cells
// (columns 2..30, rows 2..18) of block numbers 0..20, and a table of up to
// 15 creatures with MOMBAK, when there is one, in record 1. It includes
// nothing of the machine or the font, so that every program on the core
// (the editor, the level tool, the browser build) shares it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace level {

constexpr int FirstColumn = 2, LastColumn = 30;
constexpr int FirstRow = 2, LastRow = 18;
constexpr int Columns = LastColumn - FirstColumn + 1;  // 29
constexpr int Rows = LastRow - FirstRow + 1;           // 17
constexpr int CellCount = Columns * Rows;              // 493
constexpr int BlockCount = 21;                         // blocks 0..20
constexpr int16_t HighestBlock = 20;
constexpr int CreatureTypes = 7;  // 1 is MOMBAK, 2..7 enemies
constexpr int16_t Mombak = 1;
constexpr int MaxCreatures = 15;

constexpr bool InGrid(int column, int row) {
  return column >= FirstColumn && column <= LastColumn && row >= FirstRow && row <= LastRow;
}
constexpr bool IsBlock(int value) { return value >= 0 && value <= HighestBlock; }
constexpr bool IsBorderPiece(int value) { return value >= 1 && value <= 11; }
constexpr bool IsCreatureType(int value) { return value >= 1 && value <= CreatureTypes; }

// Cells in row order, the column fastest: (c, r) is element (r-2)*29+(c-2).
class LevelField {
 public:
  int16_t& At(int column, int row) { return cells_[Index(column, row)]; }
  int16_t At(int column, int row) const { return cells_[Index(column, row)]; }
  std::array<int16_t, CellCount>& cells() { return cells_; }
  const std::array<int16_t, CellCount>& cells() const { return cells_; }
  bool operator==(const LevelField&) const = default;

 private:
  static constexpr int Index(int column, int row) { return (row - FirstRow) * Columns + (column - FirstColumn); }
  std::array<int16_t, CellCount> cells_{};
};

struct CreatureRecord {
  bool inUse = false;  // the record holds a placed creature
  int16_t type = 0;
  int16_t column = 0;
  int16_t row = 0;
  bool operator==(const CreatureRecord&) const = default;
};

struct CreatureTable {
  int16_t count = 0;
  // records[1..15]; records[0] is unused so the numbers read as they are told.
  std::array<CreatureRecord, MaxCreatures + 1> records{};
  CreatureRecord& Record(int i) { return records[i]; }
  const CreatureRecord& Record(int i) const { return records[i]; }
  bool operator==(const CreatureTable&) const = default;
};

struct Level {
  LevelField field;
  CreatureTable creatures;
  bool operator==(const Level&) const = default;
};

// Record 1 holds MOMBAK: what a level needs to be saved.
bool HasMombak(const CreatureTable& creatures);

// The records of a decoded creature file as records 1..n of the table and
// n as its count (at most 15); the records past n keep what they held, as
// the editor's load leaves them.
void SetCreatures(CreatureTable& table, std::span<const CreatureRecord> records);

}  // namespace level
