// The editor's state and the level model: a grid of 29 x 17 cells
// (columns 2..30, rows 2..18) of block numbers 0..20, a table of up to 15
// creatures with MOMBAK, when there is one, in record 1, and the pictures.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "text/font.h"

namespace editor {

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
constexpr int CreatureSlots = 40;
constexpr int CreatureFrames = 4;
constexpr size_t PictureBytes = 104;  // one 10 x 10 Image record

constexpr bool InGrid(int column, int row) {
  return column >= FirstColumn && column <= LastColumn && row >= FirstRow && row <= LastRow;
}
constexpr bool IsBlock(int value) { return value >= 0 && value <= HighestBlock; }
constexpr bool IsBorderPiece(int value) { return value >= 1 && value <= 11; }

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
  int16_t inUse = 0;  // -1 while the record holds a placed creature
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

// 21 contiguous 104-byte pictures, indexed by block number.
struct BlockImages {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(BlockCount * PictureBytes, 0);
  std::span<const uint8_t> Picture(int block) const { return {bytes.data() + block * PictureBytes, PictureBytes}; }
};

// Slots 1..40 of four contiguous frames each.
struct CreatureImages {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(CreatureSlots * CreatureFrames * PictureBytes, 0);
  size_t Offset(int frame, int slot) const { return ((slot - 1) * CreatureFrames + (frame - 1)) * PictureBytes; }
  std::span<const uint8_t> Picture(int frame, int slot) const { return {bytes.data() + Offset(frame, slot), PictureBytes}; }
  std::span<uint8_t> Slot(int slot) { return {bytes.data() + Offset(1, slot), CreatureFrames * PictureBytes}; }
};

struct EditorState {
  LevelField field;
  CreatureTable creatures;
  int16_t placingCreatures = 0;  // 0 placing blocks, -1 placing creatures
  int16_t targetColumn = 2;
  int16_t targetRow = 2;
  int16_t currentBlock = 1;
  int16_t currentCreature = Mombak;
  BlockImages blockImages;
  CreatureImages creatureImages;
  std::string fontName;
};

struct CellPoint {
  int16_t x, y;
};
struct Cell {
  int16_t column, row;
};
constexpr CellPoint CellOrigin(int column, int row) {
  return {static_cast<int16_t>(10 * (column - 1)), static_cast<int16_t>(10 * (row - 1))};
}
constexpr Cell CellAtPoint(int x, int y) { return {static_cast<int16_t>(x / 10 + 1), static_cast<int16_t>(y / 10 + 1)}; }

bool HasMombak(const CreatureTable& creatures);

}  // namespace editor
