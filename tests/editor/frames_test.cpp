// Whole editor screens compared pixel for pixel with checked-in frames.
// MBK_REGENERATE_FRAMES=1 (scripts/regen-frames.sh) rewrites them, and a
// PNG of each beside it to look at, when a change is meant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>

#include "level/pair.h"
#include "mbklevel/commands.h"
#include "platform/present.h"
#include "tests/editor/editor_fixture.h"
#include "tests/mbklevel/tool_support.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;

const fs::path FrameFolder = fs::path(MBK_SOURCE_DIR) / "tests" / "editor" / "frames";

bool Regenerating() {
  const char* flag = std::getenv("MBK_REGENERATE_FRAMES");
  return flag != nullptr && std::string(flag) == "1";
}

// A frame as text: a header line, then one "colour count" line per run of
// equal pixels, row by row from the top-left.
std::string EncodeFrame(const Screen& screen) {
  std::ostringstream out;
  out << "mbkedit frame 320x200 runs\n";
  size_t i = 0;
  while (i < screen.size()) {
    size_t run = 1;
    while (i + run < screen.size() && screen[i + run] == screen[i]) ++run;
    out << int(screen[i]) << ' ' << run << '\n';
    i += run;
  }
  return out.str();
}

std::optional<Screen> DecodeFrame(std::istream& in, std::string& fault) {
  std::string header;
  std::getline(in, header);
  if (header != "mbkedit frame 320x200 runs") {
    fault = "not a frame file";
    return std::nullopt;
  }
  Screen pixels;
  int colour = 0;
  long run = 0;
  while (in >> colour >> run) {
    if (colour < 0 || colour > 255 || run < 1 || pixels.size() + run > 64000) {
      fault = "bad run near pixel " + std::to_string(pixels.size());
      return std::nullopt;
    }
    pixels.insert(pixels.end(), static_cast<size_t>(run), static_cast<uint8_t>(colour));
  }
  if (pixels.size() != 64000) {
    fault = "the runs cover " + std::to_string(pixels.size()) + " pixels";
    return std::nullopt;
  }
  return pixels;
}

class EditorFrame : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    Start();
  }

  std::optional<Screen> ReadFrame(const std::string& name) {
    std::ifstream in(FrameFolder / (name + ".frame"), std::ios::binary);
    std::string fault;
    std::optional<Screen> frame = DecodeFrame(in, fault);
    EXPECT_TRUE(frame) << name << ": " << fault;
    return frame;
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
    const fs::path path = FrameFolder / (name + ".frame");
    const Screen actual = Visible();
    if (Regenerating()) {
      fs::create_directories(FrameFolder);
      std::ofstream(path, std::ios::binary) << EncodeFrame(actual);
      testsupport::WriteBytes(FrameFolder / (name + ".png"), platform::ScreenPng(machine));
      std::cout << "rewrote " << path << '\n';
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path << " is missing; scripts/regen-frames.sh writes it";
    std::string fault;
    std::optional<Screen> expected = DecodeFrame(in, fault);
    ASSERT_TRUE(expected) << path << ": " << fault;
    int differing = 0, first = -1;
    for (int i = 0; i < 64000; ++i)
      if (actual[i] != (*expected)[i] && differing++ == 0) first = i;
    EXPECT_EQ(differing, 0) << name << ": first difference at (" << first % 320 << ", " << first / 320 << ")";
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
