// Where things are on the editor screen: the cells of the grid and the
// named regions that are drawn and that the pointer is tested against, in
// one place, so that drawing and hit-testing cannot disagree.
#pragma once

#include <cstdint>

namespace editor {

struct CellPoint {
  int16_t x, y;
};
struct Cell {
  int16_t column, row;
};

// A cell's top-left pixel; cell (c, r) covers x 10(c-1)..10c, y 10(r-1)..10r
// (the outline shared with its neighbours).
constexpr CellPoint CellOrigin(int column, int row) {
  return {static_cast<int16_t>(10 * (column - 1)), static_cast<int16_t>(10 * (row - 1))};
}
constexpr Cell CellAtPoint(int x, int y) {
  return {static_cast<int16_t>(x / 10 + 1), static_cast<int16_t>(y / 10 + 1)};
}

// A rectangle of the screen, both corners included.
struct Region {
  int16_t left, top, right, bottom;
  constexpr bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
  constexpr int16_t Width() const { return static_cast<int16_t>(right - left + 1); }
};

// The top row: the MENU button, the mode button and the label of what is
// being placed.
constexpr Region MenuButton{0, 0, 65, 9};
constexpr Region ModeButton{67, 0, 192, 9};
constexpr int16_t LabelX = 210;

// The selector bar below the grid: one 10-pixel slot a block (0..20) or a
// creature type (1..7); a slot's picture sits one pixel in.
constexpr int16_t SelectorTop = 189;
constexpr Region BlockSelector{0, SelectorTop, 209, 199};
constexpr Region CreatureSelector{0, SelectorTop, 69, 199};
constexpr int16_t BlockInSelector(int x) { return static_cast<int16_t>(x / 10); }
constexpr int16_t CreatureInSelector(int x) { return static_cast<int16_t>(x / 10 + 1); }

}  // namespace editor
