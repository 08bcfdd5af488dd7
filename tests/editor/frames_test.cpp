// Whole editor screens compared pixel for pixel with checked-in frames
// (tests/support/frame_file.h says how they are kept and rewritten).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <sstream>

#include "level/pair.h"
#include "mbklevel/commands.h"
#include "platform/present.h"
#include "tests/editor/editor_fixture.h"
#include "tests/mbklevel/tool_support.h"
#include "tests/support/frame_file.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;

const fs::path FrameFolder = fs::path(MBK_SOURCE_DIR) / "tests" / "editor" / "frames";

class EditorFrame : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    Start();
  }

  std::optional<Screen> ReadFrame(const std::string& name) {
    auto frame = testsupport::ReadFrameFile(FrameFolder / (name + ".frame"));
    EXPECT_TRUE(frame) << frame.error().message;
    if (!frame) return std::nullopt;
    return *frame;
  }

  // The level being edited, saved and drawn by the level tool at scale 1,
  // against a reference frame through the palette: the number of pixels
  // that differ inside the region and outside it.
  std::pair<int, int> RenderedAgainstFrame(const std::string& view, const std::string& frame, editor::Region region) {
    EXPECT_TRUE(level::SaveLevelPair(files, work, "drawn", ed.state.level));
    std::ostringstream out, err;
    std::istringstream in;
    mbklevel::Context io{files, out, err, in, {MBK_DATA_DIR}};
    const std::vector<std::string> args = {"render", (work / "drawn").string(),    "--view", view, "--scale", "1",
                                           "-o",     (work / "drawn.png").string()};
    EXPECT_EQ(mbklevel::RunProgram(args, io), 0) << err.str();
    const tooltest::RgbImage png = tooltest::ReadPng(work / "drawn.png");
    EXPECT_EQ(png.width, 320);
    EXPECT_EQ(png.height, 200);
    const std::optional<Screen> expected = ReadFrame(frame);
    if (png.rgb.size() != 64000 * 3 || !expected) return {-1, -1};
    std::pair<int, int> differing{0, 0};
    for (int i = 0; i < 64000; ++i) {
      const platform::Rgb& c = machine.palette[(*expected)[i]];
      const uint8_t rgb[3] = {platform::Expand6(c.r), platform::Expand6(c.g), platform::Expand6(c.b)};
      if (std::equal(rgb, rgb + 3, png.rgb.begin() + 3 * i)) continue;
      ++(region.Contains(i % 320, i / 320) ? differing.first : differing.second);
    }
    return differing;
  }

  void ExpectFrame(const std::string& name) {
    testsupport::ExpectScreenMatchesFrame(machine, FrameFolder / (name + ".frame"));
  }

  void Choose(int box) { ClickAt({10 * box + 5, 194}); }

  // The held pointer is reported one pixel a read, one read a pass, and a
  // painting pass polls three times (mouse, shift, key): waits long enough
  // for the driver to have walked a stretch, so that shift and keys change
  // only after it.
  static int WalkPolls(Point a, Point b) { return 4 * std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)) + 20; }

  void Drag(std::initializer_list<Point> points) {
    Point last = *points.begin();
    host.Move(last.x, last.y).Press(1);
    for (const Point& p : points) {
      host.Move(p.x, p.y).Wait(WalkPolls(last, p));
      last = p;
    }
    host.Release().Wait(10);
  }

  // A small maze drawn as a user does: walls dragged with shift held, so
  // that their corners and crossings join, then items and a teleporter.
  void DrawMaze() {
    Choose(1);
    host.ShiftDown();
    Drag({CellCentre(4, 4), CellCentre(27, 4), CellCentre(27, 16), CellCentre(4, 16), CellCentre(4, 4)});
    Drag({CellCentre(10, 4), CellCentre(10, 11)});
    Drag({CellCentre(16, 9), CellCentre(27, 9)});
    Drag({CellCentre(16, 9), CellCentre(16, 16)});
    host.ShiftUp();
    Choose(12);
    Drag({CellCentre(5, 6), CellCentre(9, 6)});
    Drag({CellCentre(11, 14), CellCentre(15, 14)});
    Drag({CellCentre(18, 12), CellCentre(25, 12)});
    const std::pair<int, Point> singles[] = {{16, CellCentre(7, 14)}, {17, CellCentre(6, 9)},
                                             {17, CellCentre(24, 6)}, {13, CellCentre(20, 11)},
                                             {18, CellCentre(14, 6)}, {19, CellCentre(27, 12)}};
    for (const auto& [block, at] : singles) {
      Choose(block);
      ClickAt(at);
    }
    host.Move(250, 184);
    RunPasses();
  }

  void PlaceThreeCreatures() {
    host.Key('m');
    const std::pair<int, Point> creatures[] = {{1, CellCentre(6, 6)}, {3, CellCentre(13, 14)}, {6, CellCentre(22, 7)}};
    for (const auto& [type, at] : creatures) {
      ClickAt({10 * type - 5, 194});
      ClickAt(at);
    }
    host.Move(250, 184);
    RunPasses();
    ASSERT_EQ(ed.state.level.creatures.count, 3);
  }
};

TEST_F(EditorFrame, StartUpPlacingBlocks) { ExpectFrame("startup_blocks"); }

TEST_F(EditorFrame, CreatureModeWithThreeCreatures) {
  DrawMaze();
  PlaceThreeCreatures();
  ExpectFrame("creatures_three");
}

TEST_F(EditorFrame, TestView) {
  DrawMaze();
  PlaceThreeCreatures();
  host.Key('t');
  RunPasses();  // the script runs out while the view waits
  ExpectFrame("test_view");
}

// The level tool draws with the editor's own code: its test view is the
// editor's frame to the pixel, and its editor screen differs from the one
// the user left only where MOMBAK, not the last creature chosen, is
// outlined in the selector.
TEST_F(EditorFrame, TheLevelToolRendersTheEditorsFrames) {
  DrawMaze();
  PlaceThreeCreatures();
  EXPECT_EQ(RenderedAgainstFrame("test", "test_view", {0, 0, -1, -1}), std::make_pair(0, 0));
  const auto [inSelector, elsewhere] = RenderedAgainstFrame("editor", "creatures_three", editor::CreatureSelector);
  EXPECT_GT(inSelector, 0);
  EXPECT_EQ(elsewhere, 0);
}

// A: the test view with the findings of the level analysis outlined, the
// cells MOMBAK cannot reach shaded and the summary below; the level tool
// draws the same picture without the summary. A wall painted over the
// bat's cell is one of the findings.
TEST_F(EditorFrame, AnalysisView) {
  DrawMaze();
  PlaceThreeCreatures();
  host.Key('m');
  Choose(2);
  ClickAt(CellCentre(22, 7));
  host.Key('a');
  RunPasses();  // the script runs out while the view waits
  ExpectFrame("analysis_view");
  const auto [inSummary, elsewhere] = RenderedAgainstFrame("analysis", "analysis_view", {0, 180, 319, 199});
  EXPECT_GT(inSummary, 0);
  EXPECT_EQ(elsewhere, 0);
}

// Any key goes back to the editor screen as it was, as from the test view.
TEST_F(EditorFrame, AKeyLeavesTheAnalysisView) {
  DrawMaze();
  PlaceThreeCreatures();
  host.Key('a').Key('x');
  RunPasses();
  ExpectFrame("creatures_three");
}

TEST_F(EditorFrame, SecondMombakMessage) {
  DrawMaze();
  PlaceThreeCreatures();
  ClickAt({5, 194});
  ClickAt(CellCentre(20, 14));
  RunPasses();  // the script runs out while the message waits for a key
  ExpectFrame("second_mombak");
}

}  // namespace
}  // namespace editortest
