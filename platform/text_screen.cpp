/*
 * Clears, scrolls and reads back a grid of cells stored row after row in one array, so a row
 * starts at a multiple of TextColumns.
 */
#include "platform/text_screen.h"

#include <algorithm>

namespace platform {

void TextScreen::Clear() {
  cells_.fill(TextCell{});
  cursorRow = 0;
  cursorColumn = 0;
}

// The cursor stays where it is.
void TextScreen::ScrollUp() {
  std::copy(cells_.begin() + TextColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - TextColumns, cells_.end(), TextCell{});
}

std::string TextScreen::Row(int row) const {
  std::string s(TextColumns, ' ');
  for (int c = 0; c < TextColumns; ++c) s[c] = static_cast<char>(At(row, c).character);
  return s;
}

}  // namespace platform
