// mbklevel show: the grid as text, a character a block, and the creatures.
#include <array>
#include <ostream>

#include "mbklevel/commands.h"

namespace mbklevel {

namespace {

// Loads one level and prints its grid, a key to the signs and its creatures. The whole report
// gathers in one string that goes to io.out at the end, so a level that fails to load leaves
// nothing but a message on io.err. One table of signs serves both the grid and the key. Its order
// is the block numbering, since a cell's value is used directly as the index.
struct BlockSign {
  const char* sign;  // one character on the terminal (UTF-8)
  const char* meaning;
};

// The walls as the box-drawing piece with the same arms.
constexpr std::array<BlockSign, level::BlockCount> Signs = {{
    {".", "empty"},
    {"\u2500", "wall, left to right"},
    {"\u2502", "wall, top to bottom"},
    {"\u253c", "wall crossing"},
    {"\u2534", "wall T: top, right, left"},
    {"\u252c", "wall T: right, bottom, left"},
    {"\u2524", "wall T: top, bottom, left"},
    {"\u251c", "wall T: top, right, bottom"},
    {"\u2510", "wall corner: bottom, left"},
    {"\u250c", "wall corner: right, bottom"},
    {"\u2518", "wall corner: top, left"},
    {"\u2514", "wall corner: top, right"},
    {"i", "small item"},
    {"B", "berserk item"},
    {"C", "crate"},
    {"S", "stone"},
    {"J", "jewel"},
    {"T", "teleporter"},
    {"X", "deadly cross"},
    {"f", "filter, green bars"},
    {"F", "filter, gold bars"},
}};

}  // namespace

int RunShow(std::span<const std::string> args, Context& io) {
  const auto parsed = session::CommandLine().Parse(args);
  if (parsed.names.size() != 1) throw UsageError("show takes one level");
  if (parsed.names[0] == "-") throw UsageError("show reads a pair of files, not standard input");
  const LevelName name = NameLevel(parsed.names[0]);
  auto level = LoadLevel(io.files, name);
  if (!level) {
    io.err << "mbklevel: " << level.error().message << "\n";
    return Failed;
  }
  using namespace level;
  std::string text = "column ";
  // The tens digit goes on one line and the units below it: column 12 is a 1 above a 2, column 9 a
  // blank above a 9. The seven characters in front match the width of "row  2 ", which keeps the
  // digits over their cells.
  for (int column = FirstColumn; column <= LastColumn; ++column) text += column >= 10 ? char('0' + column / 10) : ' ';
  text += "\n       ";
  for (int column = FirstColumn; column <= LastColumn; ++column) text += char('0' + column % 10);
  text += "\n";
  for (int row = FirstRow; row <= LastRow; ++row) {
    text += "row " + std::string(row < 10 ? " " : "") + std::to_string(row) + " ";
    for (int column = FirstColumn; column <= LastColumn; ++column) text += Signs[level->field.At(column, row)].sign;
    text += "\n";
  }
  text += "\nblocks:\n";
  // The padding makes each number four characters wide, so block 9 and block 10 line up.
  for (int block = 0; block < BlockCount; ++block)
    text += std::string(block < 10 ? "   " : "  ") + std::to_string(block) + " " + Signs[block].sign + "  " +
            Signs[block].meaning + "\n";
  const CreatureTable& table = level->creatures;
  text += "\ncreatures: " + std::to_string(table.count) + "\n";
  // Creature records count from 1, so the loop includes count itself.
  for (int i = 1; i <= table.count; ++i) {
    const CreatureRecord& r = table.Record(i);
    text += std::string(i < 10 ? "  " : " ") + std::to_string(i) + "  type " + std::to_string(r.type) + " " +
            CreatureName(r.type) + ", column " + std::to_string(r.column) + ", row " + std::to_string(r.row) + "\n";
  }
  io.out << text;
  return Success;
}

}  // namespace mbklevel
