// The 80 x 25 text screen: character cells with a colour attribute, and the
// cursor. The same cursor serves text typed onto the graphics screen, where
// the rows are 8 x 8 cells (40 x 25) drawn into the display memory.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {

constexpr int TextColumns = 80;
constexpr int TextRows = 25;
constexpr int GraphicsTextColumns = 40;     // 8 x 8 cells on 320 x 200
constexpr uint8_t DefaultAttribute = 0x07;  // light grey on black

struct TextCell {
  uint8_t character = ' ';
  uint8_t attribute = DefaultAttribute;
  bool operator==(const TextCell&) const = default;
};

class TextScreen {
 public:
  TextScreen() { Clear(); }
  void Clear();
  // Scrolls everything one row up and blanks the last row.
  void ScrollUp();
  TextCell& At(int row, int column) { return cells_[row * TextColumns + column]; }
  const TextCell& At(int row, int column) const { return cells_[row * TextColumns + column]; }
  // Row r (0..24) as a string of 80 characters.
  std::string Row(int row) const;

  // The cursor, 0-based.
  int cursorRow = 0;
  int cursorColumn = 0;
  bool cursorVisible = true;

  const std::array<TextCell, TextColumns * TextRows>& Cells() const { return cells_; }

 private:
  std::array<TextCell, TextColumns * TextRows> cells_;
};

}  // namespace platform
