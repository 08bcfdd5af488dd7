/*
 * Draws bevelled boxes straight into the display and sizes them to a text. A message box is
 * measured first, then its panel is drawn, then its glyphs, because the panel's fill would cover
 * text drawn earlier. Measuring and drawing share one separator test, so their line breaks agree.
 */
#include "text/panel.h"

#include "services/drawing.h"
#include "text/detail/glyph.h"

namespace text {

namespace {

constexpr int PanelFill = 7;
constexpr int RaisedOutline = 20;
constexpr int RaisedEdge = 15;
constexpr int SunkenOutline = 8;
constexpr int SunkenEdge = 24;
constexpr int BoxTextColour = 0;

}  // namespace

void DrawPanel(platform::Machine& machine, int16_t x, int16_t y, int16_t w, int16_t h, int16_t style) {
  int right = x + w;
  int bottom = y + h;
  services::FillRect(machine.display, x, y, static_cast<int16_t>(w + 1), static_cast<int16_t>(h + 1), PanelFill);
  // Any style other than Raised is drawn sunken.
  if (style == Raised) {
    // The outline goes first: the light lines then cover its left and top sides.
    services::DrawBoxOutline(machine.display, x, y, right, bottom, RaisedOutline);
    services::DrawLine(machine.display, x, y, x, bottom - 1, RaisedEdge);
    services::DrawLine(machine.display, x, y, right - 1, y, RaisedEdge);
    // The two corners where the light and the dark edge meet stay panel grey.
    services::PutPixelClipped(machine.display, right, y, PanelFill);
    services::PutPixelClipped(machine.display, x, bottom, PanelFill);
  } else {
    services::DrawBoxOutline(machine.display, x, y, right, bottom, SunkenOutline);
    services::DrawLine(machine.display, x + 1, y + 1, x + 1, bottom - 1, SunkenEdge);
    services::DrawLine(machine.display, x + 1, y + 1, right - 1, y + 1, SunkenEdge);
  }
}

// "AB`C" gives longest 3 (the separator counts) and separators 1; with a 6 x 8 font MessageBox
// makes that w = 24, h = 17. A trailing separator adds an empty line there.
TextMeasure MeasureText(const std::string& text) {
  TextMeasure m;
  int line = 0;
  for (char c : text) {
    ++line;
    if (detail::IsLineSeparator(c)) {
      ++m.separators;
      if (line > m.longest) m.longest = line;
      line = 0;
    }
  }
  if (line > m.longest) m.longest = line;
  return m;
}

void MessageBox(platform::Machine& machine, const Font& font, int16_t x, int16_t y, const std::string& text,
                int16_t style) {
  TextMeasure m = MeasureText(text);
  int w = (m.longest + 1) * font.glyphWidth;
  int h = (m.separators + 1) * font.glyphHeight + 1;
  DrawPanel(machine, x, y, static_cast<int16_t>(w), static_cast<int16_t>(h), style);
  int penX = x + 4;
  int penY = y + 1;
  for (char c : text) {
    if (detail::IsLineSeparator(c)) {
      penX = x + 4;
      penY += font.glyphHeight;
      continue;
    }
    detail::DrawGlyph(machine.display, font, static_cast<unsigned char>(c), penX, penY, BoxTextColour);
    penX += font.glyphWidth;
  }
}

}  // namespace text
