/*
 * Marks an analysis on the picture already in display memory and words its result in one line. The
 * marks are written straight over the pixels, so the test view has to be drawn first, as
 * AnalysisView does, or it would cover them.
 */
#include "editor/analysis_view.h"

#include "editor/images.h"
#include "editor/screen_layout.h"
#include "services/drawing.h"
#include "text/font.h"

namespace editor {

namespace {

constexpr int16_t SummaryX = 10, SummaryY = 186;
constexpr int16_t SummaryColour = 15;

// Only 1 takes the singular: "1 ITEM", but "0 ITEMS" and "3 ITEMS".
std::string Counted(int count, const char* one, const char* many, const char* rest) {
  return std::to_string(count) + (count == 1 ? one : many) + rest;
}

}  // namespace

void DrawAnalysisOverlay(Editor& editor, const level::Analysis& analysis) {
  platform::Framebuffer& screen = editor.machine.display;
  for (int i = 0; i < CellCount; ++i) {
    if (!analysis.unreachable.test(i)) continue;
    // Bits run row by row: i = Columns + 2 is the third cell of the second row.
    const CellPoint origin = CellOrigin(FirstColumn + i % Columns, FirstRow + i / Columns);
    // Odd rows start one pixel further right, so a checkerboard of 50 of the 100 pixels leaves the
    // block recognisable.
    for (int y = 0; y < 10; ++y)
      for (int x = y % 2; x < 10; x += 2)
        screen[(origin.y + y) * platform::ScreenWidth + origin.x + x] = UnreachableShade;
  }
  // Outlined after the shading, which would otherwise break the white frame of an unreachable
  // cell.
  for (const level::Finding& finding : analysis.findings) {
    if (!finding.HasCell()) continue;
    const CellPoint origin = CellOrigin(finding.column, finding.row);
    services::DrawBoxOutline(screen, origin.x, origin.y, origin.x + 9, origin.y + 9, FindingOutline);
    services::DrawBoxOutline(screen, origin.x + 1, origin.y + 1, origin.x + 8, origin.y + 8, FindingOutlineInside);
  }
}

std::string AnalysisSummary(const level::Analysis& analysis) {
  using level::FindingKind;
  // The first finding of these four kinds decides the text, so the order of the findings matters.
  for (const level::Finding& finding : analysis.findings) {
    switch (finding.kind) {
      case FindingKind::NoMombak:
        return "THERE'S NO MOMBAK IN THIS LEVEL";
      case FindingKind::MombakOnWall:
        return "MOMBAK STANDS ON A BORDER LINE";
      case FindingKind::NothingToPickUp:
        return "THERE IS NOTHING TO PICK UP";
      case FindingKind::UnreachablePickUp:
        return Counted(analysis.unreachablePickUps, " ITEM", " ITEMS", " MOMBAK CANNOT REACH");
      default:
        break;
    }
  }
  const int mistakes = analysis.Count(level::Severity::ProbableMistake);
  if (mistakes > 0) return Counted(mistakes, " PROBABLE MISTAKE", " PROBABLE MISTAKES", ", BUT IT CAN BE FINISHED");
  return "THIS LEVEL CAN BE FINISHED";
}

void DrawAnalysisSummary(Editor& editor, const level::Analysis& analysis) {
  int16_t x = SummaryX;
  text::DrawString(editor.machine.display, editor.font, AnalysisSummary(analysis), x, SummaryY, SummaryColour);
}

}  // namespace editor
