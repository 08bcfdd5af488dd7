#include "text/popup_menu.h"

#include <cmath>
#include <optional>

#include "platform/console.h"
#include "services/mouse.h"
#include "text/detail/glyph.h"
#include "text/panel.h"

namespace text {

namespace {

constexpr int ItemColour = 0;
constexpr int MarkerGlyph = 16;
constexpr int MarkerColour = 4;
// Drawn over the marker in the panel colour; with a full-cell glyph it
// clears the marker's cell.
constexpr int EraseGlyph = 219;
constexpr int EraseColour = 7;

// The drawn menu: where it stands, its size and its items.
struct MenuBox {
  int x = 0, y = 0, w = 0, h = 0;
  int glyphWidth = 0, glyphHeight = 0;
  int items = 0;

  bool Inside(int px, int py) const { return x < px && px < x + w && y + glyphHeight / 2 < py && py < y + h; }
  // Only for an inside position; lies in 1..items.
  int ItemAt(int py) const { return (py - y + glyphHeight / 2) / glyphHeight; }
  int MarkerX() const { return x + glyphWidth / 2; }
  int MarkerY(int item) const { return y + glyphHeight / 4 + (item - 1) * glyphHeight; }
  // The pointer row an arrow key moves an inside pointer to: on the item.
  int PointerRowOf(int item) const {
    return static_cast<int>(std::nearbyint(y + glyphHeight / 4 + (item - 0.5) * glyphHeight));
  }
};

void DrawMarker(platform::Machine& machine, const Font& font, const MenuBox& box, int item) {
  detail::DrawGlyph(machine.display, font, MarkerGlyph, box.MarkerX(), box.MarkerY(item), MarkerColour);
}

void EraseMarker(platform::Machine& machine, const Font& font, const MenuBox& box, int item) {
  detail::DrawGlyph(machine.display, font, EraseGlyph, box.MarkerX(), box.MarkerY(item), EraseColour);
}

MenuBox DrawMenu(platform::Machine& machine, const Font& font, int16_t x, int16_t y, const std::string& text) {
  MenuBox box;
  box.x = x;
  box.y = y;
  box.glyphWidth = font.glyphWidth;
  box.glyphHeight = font.glyphHeight;
  TextMeasure m = MeasureText(text);
  // A trailing separator closes the last item instead of opening an empty one.
  box.items = detail::IsLineSeparator(text.back()) ? m.separators : m.separators + 1;
  box.w = (m.longest + 2) * font.glyphWidth;
  box.h = static_cast<int>(std::nearbyint((box.items + 0.5) * font.glyphHeight));

  DrawPanel(machine, x, y, static_cast<int16_t>(box.w), static_cast<int16_t>(box.h), Raised);
  int lineStart = x + 2 * font.glyphWidth;
  int penX = lineStart;
  int penY = y + font.glyphHeight / 4;
  for (char c : text) {
    if (detail::IsLineSeparator(c)) {
      penX = lineStart;
      penY += font.glyphHeight;
      continue;
    }
    detail::DrawGlyph(machine.display, font, static_cast<unsigned char>(c), penX, penY, ItemColour);
    penX += font.glyphWidth;
  }
  return box;
}

}  // namespace

int16_t PopupMenu(platform::Machine& machine, const Font& font, int16_t x, int16_t y, const std::string& text) {
  if (text.empty()) return 0;

  // The press that opened the menu is usually still held: it chooses nothing.
  services::PressesSinceOpen opened(machine);

  services::MouseHide(machine);
  MenuBox box = DrawMenu(machine, font, x, y, text);
  services::MouseShow(machine);

  int item = 1;
  DrawMarker(machine, font, box, item);

  bool haveReading = false;
  int16_t px = 0, py = 0, buttons = 0;
  for (;;) {
    const std::optional<platform::KeyPress> key = platform::ReadKeyNoWait(machine);
    const bool up = key && key->IsExtended(platform::scan::Up);
    const bool down = key && key->IsExtended(platform::scan::Down);
    if (up || down) {
      EraseMarker(machine, font, box, item);
      if (up)
        item = item == 1 ? box.items : item - 1;
      else
        item = item + 1 > box.items ? 1 : item + 1;
      DrawMarker(machine, font, box, item);
      if (haveReading && box.Inside(px, py))
        services::MouseSetPosition(machine, px, static_cast<int16_t>(box.PointerRowOf(item)));
    } else if (key && (key->Is('\r') || key->Is(' '))) {
      return static_cast<int16_t>(item);
    } else if (key && key->Is('\x1b')) {
      return 0;
    }

    services::MouseGetState(machine, px, py, buttons);
    haveReading = true;
    bool inside = box.Inside(px, py);
    if (inside && box.ItemAt(py) != item) {
      services::MouseHide(machine);
      EraseMarker(machine, font, box, item);
      item = box.ItemAt(py);
      DrawMarker(machine, font, box, item);
      services::MouseShow(machine);
    }

    if (opened.NewlyPressed(buttons) != 0) return inside ? static_cast<int16_t>(item) : 0;
  }
}

}  // namespace text
