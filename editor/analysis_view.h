// The level analysis on the screen: the test view's picture with the cells
// of every finding outlined and the cells MOMBAK could walk on but cannot
// reach shaded; in the editor, with a line at the bottom that sums it up.
#pragma once

#include <cstdint>
#include <string>

#include "editor/editor.h"
#include "level/analysis.h"

namespace editor {

// White, with a black line inside it: one of the two stands out on every
// block, creature and the test view's grey.
constexpr int16_t FindingOutline = 15;
constexpr int16_t FindingOutlineInside = 0;
// Every other pixel of an unreachable cell.
constexpr int16_t UnreachableShade = 0;

// Over the test view's picture (DrawTestView) in the display memory: the
// shading and the outlines, without polling or the pointer, for the level
// tool too.
void DrawAnalysisOverlay(Editor& editor, const level::Analysis& analysis);

// "3 ITEMS MOMBAK CANNOT REACH", "THIS LEVEL CAN BE FINISHED": the most
// severe finding, in the font's capitals.
std::string AnalysisSummary(const level::Analysis& analysis);

// The summary at the bottom of the screen, below the field.
void DrawAnalysisSummary(Editor& editor, const level::Analysis& analysis);

}  // namespace editor
