// New, Test, Help and Quit, and the presses that their screens take.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/editor/editor_fixture.h"
#include "tests/support/case_names.h"

namespace editortest {
namespace {

class CommandsTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    Start();
    for (int c = 5; c <= 15; ++c) ed.state.level.field.At(c, 8) = 1;
    ed.state.level.field.At(20, 12) = 16;
    ed.state.level.creatures.count = 2;
    ed.state.level.creatures.Record(1) = {true, 1, 6, 6};
    ed.state.level.creatures.Record(2) = {true, 3, 20, 12};
    editor::RedrawScreen(ed);
    host.Move(250, 184);
    RunPasses();
  }
  bool TestViewShown() const { return machine.mode == platform::VideoMode::Graphics && Pixel(5, 5) == 24; }
};

TEST_F(CommandsTest, NewEmptiesTheGridAndKeepsTheCreatures) {
  const level::CreatureTable creatures = ed.state.level.creatures;
  host.Key('n');
  RunPasses();
  for (int16_t cell : ed.state.level.field.cells()) ASSERT_EQ(cell, 0);
  EXPECT_EQ(ed.state.level.creatures, creatures);
  EXPECT_TRUE(CellShowsBlock(10, 8, 0));
  EXPECT_TRUE(machine.mouse.Visible());
}

TEST_F(CommandsTest, TheTestViewShowsTheLevelAlone) {
  host.Key('t');
  RunPasses();
  ASSERT_TRUE(TestViewShown());
  // Empty cells and everything outside the grid show colour 24; blocks show
  // their whole picture, without grid lines; creatures show over them.
  auto wall = ed.state.blockImages.Picture(1);
  editor::CellPoint origin = editor::CellOrigin(10, 8);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(Pixel(origin.x + x, origin.y + y), wall[4 + 10 * y + x]);
  EXPECT_EQ(Pixel(10, 10), 24);
  EXPECT_EQ(Pixel(100, 195), 24);
  EXPECT_EQ(Pixel(30, 4), 24);  // no MENU button
  auto creature = ed.state.creatureImages.Picture(1, 3);
  auto jewel = ed.state.blockImages.Picture(16);
  origin = editor::CellOrigin(20, 12);
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(Pixel(origin.x + i % 10, origin.y + i / 10), creature[4 + i] != 0 ? creature[4 + i] : jewel[4 + i]);
  EXPECT_EQ(ed.state.mode, editor::PlacingMode::Blocks);
}

TEST_F(CommandsTest, AKeyEndsTheTestViewAndIsTaken) {
  const level::LevelField field = ed.state.level.field;
  host.Key('T').Wait(10).Key('n').Wait(10);
  RunPasses();
  EXPECT_FALSE(TestViewShown());
  EXPECT_EQ(ed.state.level.field, field) << "the key that ended the view reached the event loop";
  EXPECT_TRUE(CellShowsBlock(10, 8, 1));
}

TEST_F(CommandsTest, AClickEndsTheTestViewAndPaintsNothing) {
  const level::LevelField field = ed.state.level.field;
  editor::Cell empty{25, 15};
  Point at = CellCentre(empty.column, empty.row);
  host.Key('t').Wait(10).Move(at.x, at.y).Press(1).Wait(40).Release().Wait(5);
  RunPasses();
  EXPECT_FALSE(TestViewShown());
  EXPECT_EQ(ed.state.level.field, field);
  EXPECT_TRUE(CellShowsBlock(empty.column, empty.row, 0));
}

// A button held as the test view opens ends it only once it has been let
// go and pressed again; any other button going down while the view is
// shown ends it. Nothing is painted either way.
struct HeldButtonCase {
  const char* name;
  void (*script)(platform::HeadlessHost& host);
  bool viewStaysOpen;
  const char* fault;  // what it means when the view does otherwise
};

void PrintTo(const HeldButtonCase& c, std::ostream* os) { *os << c.name; }

const HeldButtonCase HeldButtonCases[] = {
    // Held over the dead strip below the grid, then T.
    {"HeldWhenItOpensCountsOnlyAfterItsRelease",
     [](platform::HeadlessHost& host) { host.Move(250, 184).Press(1).Wait(5).Key('t').Wait(40); }, true,
     "a press from before the view closed it"},
    {"TheReleaseOfTheHeldButtonDoesNotEndIt",
     [](platform::HeadlessHost& host) { host.Move(250, 184).Press(1).Wait(5).Key('t').Wait(20).Release().Wait(40); },
     true, "the release alone closed the view"},
    {"AfterTheReleaseAPressEndsIt",
     [](platform::HeadlessHost& host) {
       host.Move(250, 184).Press(1).Wait(5).Key('t').Wait(20).Release().Wait(20);
       host.Move(CellCentre(25, 15).x, CellCentre(25, 15).y).Press(1).Wait(20).Release();
     },
     false, "a press after the release did not end the view"},
    // Left held from before the view, then right pressed as well.
    {"AnotherButtonGoingDownWhileTheHeldOneStaysDownEndsIt",
     [](platform::HeadlessHost& host) {
       host.Move(250, 184).Press(1).Wait(5).Key('t').Wait(20).Press(3).Wait(20).Release().Wait(5);
     },
     false, "a press while the view was shown did not end it"},
    // Item 4 of the menu, chosen with the mouse: the press that chose it is
    // waited out before the view opens.
    {"ChosenInTheMenuWithTheMouseItStaysOpen",
     [](platform::HeadlessHost& host) { host.Click(30, 5).Wait(5).Move(30, 40).Press(1).Wait(30).Release().Wait(30); },
     true, "the press that chose TEST closed the view"},
};

class HeldButtonTest : public CommandsTest, public testing::WithParamInterface<HeldButtonCase> {};

TEST_P(HeldButtonTest, OnlyAPressMadeWhileTheTestViewIsShownEndsIt) {
  const HeldButtonCase& c = GetParam();
  const level::LevelField field = ed.state.level.field;
  c.script(host);
  RunPasses();
  EXPECT_EQ(TestViewShown(), c.viewStaysOpen) << c.fault;
  EXPECT_EQ(ed.state.level.field, field);
}

INSTANTIATE_TEST_SUITE_P(TestView, HeldButtonTest, testing::ValuesIn(HeldButtonCases), testsupport::NameField());

TEST_F(CommandsTest, HelpShowsTheDocumentOnTheTextScreen) {
  host.Key('h').Wait(5);
  RunPasses();  // the script runs out in the viewer
  ASSERT_EQ(machine.mode, platform::VideoMode::Text);
  bool anyText = false;
  for (int row = 0; row < 25; ++row) anyText |= machine.text.Row(row).find_first_not_of(' ') != std::string::npos;
  EXPECT_TRUE(anyText) << "the help document was not shown";
}

TEST_F(CommandsTest, HelpComesBackToTheEditorScreen) {
  host.Key('h').Wait(5).Escape().Wait(5);
  RunPasses();
  EXPECT_EQ(machine.mode, platform::VideoMode::Graphics);
  EXPECT_EQ(machine.palette, *ed.lastPalette);
  EXPECT_TRUE(machine.mouse.Visible());
  EXPECT_TRUE(CellShowsBlock(10, 8, 1));
  EXPECT_EQ(Pixel(0, 189), 7);
  EXPECT_EQ(Pixel(10, 189), 15);
}

// A help document in the current folder that is a pipe, a link to an
// endless device or a huge file neither hangs the editor nor fills its
// memory: one line says why, and a key goes back to the editor.
TEST_F(CommandsTest, AHostileHelpDocumentIsToldAndTheEditorGoesOn) {
  struct HostileCase {
    const char* what;
    void (*make)(const std::filesystem::path&);
    const char* told;
  };
  const HostileCase cases[] = {
      {"a pipe", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "Cannot open mbklvls.doc: not a regular file"},
      {"a link to /dev/zero", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
       "Cannot open mbklvls.doc: not a regular file"},
      {"a file of 1 GB",
       [](const std::filesystem::path& p) {
         { std::ofstream make(p); }
         std::filesystem::resize_file(p, uintmax_t{1} << 30);  // sparse: takes no room
       },
       "Cannot open mbklvls.doc: it is longer than 1048576 bytes"},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path document = work / "mbklvls.doc";
    c.make(document);
    // What the screen says when the editor waits for the key.
    std::string told;
    bool asked = false;
    host.Key('h').Wait(5).SetRefill([&](platform::HeadlessHost& h) {
      if (asked) return;
      asked = true;
      told = machine.mode == platform::VideoMode::Text ? machine.text.Row(0) : "(not the text screen)";
      h.Key(' ').Wait(5);
    });
    RunPasses();
    host.SetRefill(nullptr);
    EXPECT_EQ(told.substr(0, std::string(c.told).size()), c.told);
    EXPECT_EQ(machine.mode, platform::VideoMode::Graphics);
    EXPECT_TRUE(CellShowsBlock(10, 8, 1));
    std::filesystem::remove(document);
  }
}

TEST_F(CommandsTest, QuitEndsAtOnceOnTheTextScreen) {
  host.Key('Q');
  EXPECT_EQ(ExitStatusOfPasses(), 0);
  EXPECT_EQ(machine.mode, platform::VideoMode::Text);
  EXPECT_TRUE(std::filesystem::is_empty(work)) << "quitting wrote a file";
}

// Closing the window quits like Q wherever the editor waits, even where Q
// would be a letter of a name, a key that ends a message, or nothing at all.
TEST_F(CommandsTest, ClosingTheWindowQuitsWhereverTheEditorWaits) {
  struct Case {
    const char* where;
    void (*before)(platform::HeadlessHost&);
  };
  const Case cases[] = {
      {"the event loop", [](platform::HeadlessHost&) {}},
      {"the open menu", [](platform::HeadlessHost& h) { h.Click(30, 4); }},
      {"the save prompt, a name half typed", [](platform::HeadlessHost& h) { h.Key('s').Text("maz"); }},
      {"the conversion prompt", [](platform::HeadlessHost& h) { h.Key('c').Text("1"); }},
      {"the test view", [](platform::HeadlessHost& h) { h.Key('t'); }},
      {"the help viewer", [](platform::HeadlessHost& h) { h.Key('h'); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    platform::HeadlessHost caseHost;
    platform::Machine caseMachine(caseHost);
    caseMachine.workFolder = work;
    caseMachine.dataFolders = {MBK_DATA_DIR};
    services::PosixFileSystem caseFiles;
    editor::Editor caseEditor(caseMachine, caseFiles);
    caseEditor.state.level.creatures = ed.state.level.creatures;
    caseHost.Wait(10);
    editor::StartUp(caseEditor);
    c.before(caseHost);
    caseHost.Wait(50).CloseWindow();
    int status = -1;
    try {
      for (;;) editor::RunEventPass(caseEditor);
    } catch (const platform::ProgramExit& exit) {
      status = exit.status;
    } catch (const platform::ScriptExhausted&) {
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(caseMachine.mode, platform::VideoMode::Text);
    EXPECT_TRUE(std::filesystem::is_empty(work)) << "closing the window wrote a file";
  }
}

}  // namespace
}  // namespace editortest
