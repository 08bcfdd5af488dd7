// Loading and saving levels through the L and S keys of the real event
// loop: the prompts and messages on the text screen, the files on disk, and
// a level in memory that a refused or failed dialogue leaves as it was.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ostream>
#include <random>

#include "editor/dialogues.h"
#include "level/format.h"
#include "tests/editor/dialog_fixture.h"
#include "tests/support/case_names.h"
#include "text/panel.h"

namespace editor::testing {
namespace {

// Scripts keystrokes for the editor's load and save dialogues, runs the event loop over them and
// compares the text rows, the bell count, the level in memory and the files in a work folder with
// what each case expects. Most cases queue the keys, let RunThroughWait mark the screen at the
// closing message and leave it, then check with ExpectBack that the editor screen has returned.
// SampleLevel and SampleCreatures are the file bytes of the level that SampleField and GiveMombak
// build in memory, so loads and saves are checked against the same data. SetUp and GiveMombak keep
// a copy in oldState_, against which ExpectLevelUnchanged judges refused dialogues. The failure
// cases put a file system of their own under the save, one of which kills a forked child in the
// middle of it.
const char* const LoadPrompt = "Enter level to load (no extension!)? ";
const char* const SavePrompt = "Save field to file (no extension !) ";
const char* const Question = "Do you wish to load the creature datafile of this level too (y/n)";
// The closing messages are compared as whole rows, so their punctuation counts: a load ends in two
// dots, a save in one.
const char* const LoadCanceled = "Loading field canceled. Press any key..";
const char* const LoadCompleted = "Loading field completed. Press any key ..";
const char* const SaveInterrupted = "Saving field interrupted. Press any key.";
const char* const SaveCompleted = "Saving field completed. Press any key.";

using Lines = std::vector<std::string>;

// Every block number, row by row.
Bytes SampleLevel() {
  // 17 rows of 29 cells, one byte each: 17 * 29 = 493.
  Bytes bytes(493);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 21);
  return bytes;
}
// The same level as SampleLevel, computed by cell instead of by byte. Column 3, row 4 is byte 2 *
// 29 + 1 = 59 of the file, and 59 % 21 = 17 is its block in both. A change to the pattern has to
// be made in both functions.
LevelField SampleField() {
  LevelField field;
  for (int row = FirstRow; row <= LastRow; ++row)
    for (int column = FirstColumn; column <= LastColumn; ++column)
      field.At(column, row) = static_cast<int16_t>(((row - 2) * 29 + (column - 2)) % 21);
  return field;
}
// MOMBAK at (3, 4), enemy 2 at (30, 18), enemy 7 at (2, 2).
const Bytes SampleCreatures = {3, 0, 3, 0, 4, 0, 1, 0, 30, 0, 18, 0, 2, 0, 2, 0, 2, 0, 7, 0};

// Starts each test with a level that differs from the sample files in grid, count and records, so
// that a load that took effect and one that did not can be told apart.
class LevelDialog : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // A level in memory that loading must replace or keep: an enemy-only
    // table of four with a stale fifth record, and a few cells.
    CreatureTable& table = editor_.state.level.creatures;
    // The count is 4 where the sample file has 3, so the count alone shows whose creatures are in
    // memory. Records 1 to 5 are of type 4 in columns 11 to 15 of row 7.
    table.count = 4;
    for (int i = 1; i <= 5; ++i) table.Record(i) = {true, 4, static_cast<int16_t>(10 + i), 7};
    editor_.state.level.field.At(5, 5) = 17;
    editor_.state.level.field.At(6, 5) = 9;
    // Taken last, so that the copy holds the whole prepared level. A test that changes the level
    // on purpose before a refused dialogue needs a fresh copy, as GiveMombak makes.
    oldState_ = editor_.state;
  }
  // Puts a valid pair on disk under the name maze, written directly and not through the editor's
  // save, so that the loading tests do not depend on saving.
  void WriteSample() {
    Write(folder_ / "maze.lvl", SampleLevel());
    Write(folder_ / "maze.cre", SampleCreatures);
  }
  // Makes the level in memory the one SampleLevel and SampleCreatures encode, with MOMBAK in it
  // because a save without him is refused. Records here run type, column, row, while the file has
  // column, row, type. Records 4 and 5 stay stale behind the count of 3, and a save must leave
  // them out.
  void GiveMombak() {
    CreatureTable& table = editor_.state.level.creatures;
    table.count = 3;
    table.Record(1) = {true, Mombak, 3, 4};
    table.Record(2) = {true, 2, 30, 18};
    table.Record(3) = {true, 7, 2, 2};
    editor_.state.level.field = SampleField();
    oldState_ = editor_.state;
  }
  // Compares the grid and the creature table only; the rest of the editor state may change while a
  // dialogue runs.
  void ExpectLevelUnchanged() const {
    EXPECT_EQ(editor_.state.level.field, oldState_.level.field);
    EXPECT_EQ(editor_.state.level.creatures, oldState_.level.creatures);
  }
  // Runs the script so far, marks where the dialogue waits for a key
  // press, then presses a blank, which leaves it.
  void RunThroughWait() {
    // The mark has to come before the blank is queued: once the blank is read the dialogue is gone
    // and the graphics screen is back.
    Mark();
    // The key that ends a wait is also taken as the next command, and a blank is one that does
    // nothing.
    host_.Key(' ');
    Run();
  }
  // A dialogue runs on the text screen, so leaving it must restore both the graphics mode and the
  // mouse pointer, however it ended.
  void ExpectBack() const {
    EXPECT_EQ(machine_.mode, platform::VideoMode::Graphics);
    EXPECT_TRUE(machine_.mouse.Visible());
  }

  // The level that a refused or failed dialogue must leave in place.
  EditorState oldState_;
};

// ---- loading ----

TEST_F(LevelDialog, LoadWithYesTakesTheGridAndTheCreatures) {
  WriteSample();
  host_.Key('l').Text("maze").Enter().Key('y');
  RunThroughWait();
  EXPECT_EQ(ModeAtMark(), platform::VideoMode::Text);
  // RowStarting gives -1 when no row starts with the text, so 0 or more means the prompt was found
  // with the typed name echoed behind it.
  EXPECT_GE(RowStarting(std::string(LoadPrompt) + "maze"), 0);
  EXPECT_EQ(RowsAfter(Question), Lines{LoadCompleted});
  EXPECT_EQ(Rows()[RowStarting(Question)], Question);  // the answer is not echoed
  ExpectBack();

  EXPECT_EQ(editor_.state.level.field, SampleField());
  const CreatureTable& table = editor_.state.level.creatures;
  // The count falls from 4 to 3, so record 4, in use before the load, is now behind the count and
  // is checked below as kept.
  EXPECT_EQ(table.count, 3);
  EXPECT_EQ(table.Record(1), (CreatureRecord{true, Mombak, 3, 4}));
  EXPECT_EQ(table.Record(2), (CreatureRecord{true, 2, 30, 18}));
  EXPECT_EQ(table.Record(3), (CreatureRecord{true, 7, 2, 2}));
  // Records past the new count keep what they held.
  EXPECT_EQ(table.Record(4), oldState_.level.creatures.Record(4));
  EXPECT_EQ(table.Record(5), oldState_.level.creatures.Record(5));
  // A load must not leave files of its own in the folder.
  EXPECT_EQ(Names(), (std::set<std::string>{"maze.cre", "maze.lvl"}));
}

TEST_F(LevelDialog, LoadWithNoKeepsTheCreatures) {
  WriteSample();
  host_.Key('L').Text("maze").Enter().Key('n');
  RunThroughWait();
  EXPECT_EQ(RowsAfter(Question), Lines{LoadCompleted});
  ExpectBack();
  EXPECT_EQ(editor_.state.level.field, SampleField());
  // The creature file is there and valid, so only the answer n keeps it from being taken.
  EXPECT_EQ(editor_.state.level.creatures, oldState_.level.creatures);
}

TEST_F(LevelDialog, TheQuestionTakesOnlyYAndNInEitherCase) {
  WriteSample();
  for (const char answer : {'y', 'Y', 'n', 'N'}) {
    SCOPED_TRACE(std::string(1, answer));
    // Each answer starts from the level of SetUp again; otherwise the three creatures loaded after
    // y would still be there when n is tried.
    editor_.state = oldState_;
    // The machine lives through all four rounds, so the bell is compared with its count at the
    // start of the round.
    const uint32_t bells = machine_.bellCount;
    host_.Key('l').Text("maze").Enter();
    // Seven keys that are no answer come first. Were one of them taken for y or n, or for a
    // cancel, the result would no longer follow the last key.
    host_.Key('x').Enter().Escape().Key(' ').ExtendedKey(platform::scan::F1).Key('1').Key(answer);
    RunThroughWait();
    // Nothing echoed, no bell; the answer came after the other keys.
    EXPECT_EQ(Rows()[RowStarting(Question)], Question);
    EXPECT_EQ(RowsAfter(Question), Lines{LoadCompleted});
    EXPECT_EQ(machine_.bellCount, bells);
    ExpectBack();
    EXPECT_EQ(editor_.state.level.field, SampleField());
    // 3 is the count in the sample file, 4 the count SetUp gave the table.
    EXPECT_EQ(editor_.state.level.creatures.count, std::tolower(answer) == 'y' ? 3 : 4);
  }
}

TEST_F(LevelDialog, TheListingShowsLevelsButNotWhatAKilledSaveLeft) {
  WriteSample();
  // Names of the form a save's temporary files have: hidden by the leading dot, and with the level
  // extension inside the name but not at its end.
  Write(folder_ / ".maze.lvl.tmpk3x9q2", SampleLevel());
  Write(folder_ / ".maze.cre.tmp0a1b2c", SampleCreatures);
  host_.Key('l');
  // Marked right after the L, while the prompt waits for a name and the listing is still above it.
  Mark();
  // An empty name cancels the load, and the blank then leaves its message.
  host_.Enter().Wait(8).Key(' ');
  Run();
  const int prompt = RowStarting(LoadPrompt);
  // The listing is read from the rows above the prompt, so the prompt must be found and must not
  // be on the top row.
  ASSERT_GE(prompt, 1);
  const auto rows = Rows();
  std::string listing;
  for (int r = 0; r < prompt; ++r) listing += rows[r] + "\n";
  EXPECT_NE(listing.find("maze.lvl"), std::string::npos) << listing;
  EXPECT_EQ(listing.find(".maze"), std::string::npos) << listing;
}

TEST_F(LevelDialog, AMissingLevelFileIsToldAndNothingIsCreated) {
  host_.Key('l').Text("gone").Enter();
  RunThroughWait();
  // The message follows the prompt directly: with no level file the question about creatures is
  // not asked.
  EXPECT_EQ(RowsAfter(LoadPrompt), (Lines{"", "There is no level file gone.lvl.", "", LoadCanceled}));
  EXPECT_EQ(machine_.bellCount, 1u);
  ExpectBack();
  ExpectLevelUnchanged();
  EXPECT_TRUE(Names().empty());
}

TEST_F(LevelDialog, AMissingCreatureFileKeepsTheCreaturesAndLoadsTheGrid) {
  Write(folder_ / "maze.lvl", SampleLevel());
  host_.Key('l').Text("maze").Enter().Key('y');
  RunThroughWait();
  // A missing creature file is no failure, unlike a damaged or unreadable one: the note takes one
  // line and the load still completes with the grid.
  EXPECT_EQ(RowsAfter(Question),
            (Lines{"There is no creature file maze.cre; the creatures stay as they were.", LoadCompleted}));
  ExpectBack();
  EXPECT_EQ(editor_.state.level.field, SampleField());
  EXPECT_EQ(editor_.state.level.creatures, oldState_.level.creatures);
  EXPECT_EQ(Names(), std::set<std::string>{"maze.lvl"});
}

TEST_F(LevelDialog, AShortLevelFileReadsTheRestAsEmpty) {
  // Two bytes fill the first two cells of the top row, columns 2 and 3 of row 2; the other 491
  // cells must come out as in a fresh LevelField. A creature file gets no such leniency: one too
  // short for its count is refused.
  Write(folder_ / "maze.lvl", Bytes{3, 4});
  host_.Key('l').Text("maze").Enter().Key('n').Wait(8).Key(' ');
  Run();
  LevelField expected;
  expected.At(2, 2) = 3;
  expected.At(3, 2) = 4;
  EXPECT_EQ(editor_.state.level.field, expected);
}

// One damaged pair and the rows that must follow. An offset past the 493 bytes, 999 in these
// cases, leaves the level file whole, so that the damage lies in the creature file.
struct DamagedCase {
  const char* what;
  size_t levelOffset;  // where the level file gets levelValue, or past it
  uint8_t levelValue;
  Bytes creatures;
  Lines lines;
};

TEST_F(LevelDialog, AValueOutOfRangeRefusesTheFileAndKeepsTheLevel) {
  // Offsets in the creature messages follow from the layout: a two-byte count, then six bytes a
  // record for column, row and type. The type of the second record is at 2 + 6 + 4 = 12, and 15
  // creatures need 2 + 15 * 6 = 92 bytes. Numbers are signed 16-bit with the low byte first, so FF
  // FF reads as -1. In the level file offset 492 is the last cell.
  const DamagedCase cases[] = {
      {"block 21",
       40,
       21,
       SampleCreatures,
       {"", "maze.lvl is damaged and was not loaded:", "offset 40 holds 21, block number must be 0..20.", "",
        LoadCanceled}},
      {"block 255 in the last cell",
       492,
       255,
       SampleCreatures,
       {"", "maze.lvl is damaged and was not loaded:", "offset 492 holds 255, block number must be 0..20.", "",
        LoadCanceled}},
      {"count 16",
       999,
       0,
       {16, 0},
       {"", "maze.cre is damaged and was not loaded:", "offset 0 holds 16, creature count must be 0..15.", "",
        LoadCanceled}},
      {"count -1",
       999,
       0,
       {0xFF, 0xFF},
       {"", "maze.cre is damaged and was not loaded:", "offset 0 holds -1, creature count must be 0..15.", "",
        LoadCanceled}},
      {"column 31",
       999,
       0,
       {1, 0, 31, 0, 4, 0, 1, 0},
       {"", "maze.cre is damaged and was not loaded:", "offset 2 holds 31, creature column must be 2..30.", "",
        LoadCanceled}},
      {"row 19",
       999,
       0,
       {1, 0, 3, 0, 19, 0, 1, 0},
       {"", "maze.cre is damaged and was not loaded:", "offset 4 holds 19, creature row must be 2..18.", "",
        LoadCanceled}},
      {"type 9",
       999,
       0,
       {2, 0, 3, 0, 4, 0, 1, 0, 5, 0, 5, 0, 9, 0},
       {"", "maze.cre is damaged and was not loaded:", "offset 12 holds 9, creature type must be 1..7.", "",
        LoadCanceled}},
      {"two MOMBAKs",
       999,
       0,
       {2, 0, 3, 0, 4, 0, 1, 0, 5, 0, 5, 0, 1, 0},
       {"", "maze.cre is damaged and was not loaded:", "offset 12 holds 1, MOMBAK must be the first creature.", "",
        LoadCanceled}},
      {"count 15, three records",
       999,
       0,
       {15, 0, 3, 0, 4, 0, 1, 0, 5, 0, 5, 0, 2, 0, 6, 0, 6, 0, 3, 0},
       {"", "maze.cre is damaged and was not loaded:", "the file ends at byte 20, and 15 creatures need 92.", "",
        LoadCanceled}},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes level = SampleLevel();
    // The check on the size keeps offset 999 from writing past the end of the bytes.
    if (c.levelOffset < level.size()) level[c.levelOffset] = c.levelValue;
    Write(folder_ / "maze.lvl", level);
    Write(folder_ / "maze.cre", c.creatures);
    const uint32_t bells = machine_.bellCount;
    host_.Key('l').Text("maze").Enter();
    // A damaged level file is refused before the question is asked. A y queued then would be read
    // by the closing message instead and end its wait too early.
    if (c.levelOffset >= level.size()) host_.Key('y');
    RunThroughWait();
    // The rows are counted from the last thing the dialogue asked: the prompt when the level file
    // is refused, the question when the creature file is.
    EXPECT_EQ(RowsAfter(c.levelOffset < level.size() ? LoadPrompt : Question), c.lines);
    EXPECT_EQ(machine_.bellCount, bells + 1);
    ExpectBack();
    // In the creature cases the level file was valid, yet the grid must stay too: nothing in
    // memory is replaced until both files have been accepted.
    ExpectLevelUnchanged();
  }
}

TEST_F(LevelDialog, AFileNameThatIsAFolderIsToldAndChangesNothing) {
  fs::create_directory(folder_ / "maze.lvl");
  host_.Key('l').Text("maze").Enter();
  RunThroughWait();
  EXPECT_EQ(RowsAfter(LoadPrompt),
            (Lines{"", std::string("maze.lvl can't be read: ") + std::strerror(EISDIR), "", LoadCanceled}));
  ExpectBack();
  ExpectLevelUnchanged();

  // A creature file that is a folder cancels the whole load: the grid read
  // before it is not taken either.
  fs::remove(folder_ / "maze.lvl");
  // With a good level file the dialogue now reaches the question, and the y makes it open the
  // folder named maze.cre.
  Write(folder_ / "maze.lvl", SampleLevel());
  fs::create_directory(folder_ / "maze.cre");
  host_.Key('l').Text("maze").Enter().Key('y');
  RunThroughWait();
  EXPECT_EQ(RowsAfter(Question),
            (Lines{"", std::string("maze.cre can't be read: ") + std::strerror(EISDIR), "", LoadCanceled}));
  ExpectBack();
  ExpectLevelUnchanged();
}

// ---- saving ----

TEST_F(LevelDialog, SaveWritesTheTwoFilesByteForByte) {
  GiveMombak();
  host_.Key('s').Text("maze").Enter();
  RunThroughWait();
  EXPECT_EQ(Rows()[RowStarting(SavePrompt)], std::string(SavePrompt) + "maze");
  EXPECT_EQ(RowsAfter(SavePrompt), (Lines{"", SaveCompleted}));
  ExpectBack();
  // The sample bytes were written out by hand and not by the encoder, so this fixes the file
  // format itself and not just that a save can be read back.
  EXPECT_EQ(Read(folder_ / "maze.lvl"), SampleLevel());
  EXPECT_EQ(Read(folder_ / "maze.cre"), SampleCreatures);
  // The temporary files must be gone after a save that succeeded.
  EXPECT_EQ(Names(), (std::set<std::string>{"maze.cre", "maze.lvl"}));
  EXPECT_EQ(machine_.bellCount, 0u);
  EXPECT_EQ(editor_.state.level.field, oldState_.level.field);
  EXPECT_EQ(editor_.state.level.creatures, oldState_.level.creatures);
}

TEST_F(LevelDialog, SaveOverALongerCreatureFileLeavesExactlyTheNewRecords) {
  GiveMombak();
  // 92 bytes of value 3, the length of a file with 15 creatures, where the new one has 20. Bytes
  // of the old file left behind the new ones would show in the comparison, as would the 107 extra
  // bytes of the level file.
  Write(folder_ / "maze.cre", Bytes(92, 3));
  Write(folder_ / "maze.lvl", Bytes(600, 3));
  host_.Key('s').Text("maze").Enter().Wait(8).Key(' ');
  Run();
  EXPECT_EQ(Read(folder_ / "maze.cre"), SampleCreatures);
  EXPECT_EQ(fs::file_size(folder_ / "maze.lvl"), 493u);
}

TEST_F(LevelDialog, BlanksAroundANameAreNotPartOfIt) {
  GiveMombak();
  host_.Key('s').Text("  maze ").Enter().Wait(8).Key(' ');
  Run();
  EXPECT_EQ(Names(), (std::set<std::string>{"maze.cre", "maze.lvl"}));
  editor_.state = oldState_;
  // The grid is emptied because it still equals the saved one; without this a load that did
  // nothing would pass.
  editor_.state.level.field = LevelField{};
  host_.Key('l').Text(" maze  ").Enter().Key('n').Wait(8).Key(' ');
  Run();
  EXPECT_EQ(editor_.state.level.field, SampleField());
}

// Levels from old PCs have upper-case extensions: the load finds them, and
// a save of that name replaces them with the lower-case pair it writes.
TEST_F(LevelDialog, UpperCaseExtensionsAreLoadedAndReplacedBySaving) {
  Write(folder_ / "LEVEL1.LVL", SampleLevel());
  Write(folder_ / "LEVEL1.CRE", SampleCreatures);
  host_.Key('l').Text("LEVEL1").Enter().Key('y');
  RunThroughWait();
  EXPECT_EQ(RowsAfter(Question), Lines{LoadCompleted});
  EXPECT_EQ(editor_.state.level.field, SampleField());
  EXPECT_EQ(editor_.state.level.creatures.count, 3);

  // The first cell held 0, so 20 in the first byte of the file shows that the new level was
  // written and the old file not merely renamed.
  editor_.state.level.field.At(2, 2) = 20;
  host_.Key('s').Text("LEVEL1").Enter().Wait(8).Key(' ');
  Run();
  // The upper-case pair must be gone: left beside the new files, it would give one name two
  // levels.
  EXPECT_EQ(Names(), (std::set<std::string>{"LEVEL1.cre", "LEVEL1.lvl"}));
  EXPECT_EQ(Read(folder_ / "LEVEL1.lvl")[0], 20);
  EXPECT_EQ(Read(folder_ / "LEVEL1.cre"), SampleCreatures);
}

// The longest name the save takes is one the load takes too: the save
// stops where the load prompt's row would end.
TEST_F(LevelDialog, TheLongestNameSavedCanBeLoaded) {
  GiveMombak();
  const std::string longest(42, 'x');
  // 44 characters are typed and 42 kept, so the y and z must not reach the file name. The load
  // prompt is 37 characters long and ends with such a name at 79.
  host_.Key('s').Text(longest + "yz").Enter().Wait(8).Key(' ');
  Run();
  EXPECT_EQ(Names(), (std::set<std::string>{longest + ".cre", longest + ".lvl"}));
  editor_.state.level.field = LevelField{};
  host_.Key('l').Text(longest).Enter().Key('n');
  RunThroughWait();
  EXPECT_EQ(RowsAfter(Question), Lines{LoadCompleted});
  EXPECT_EQ(editor_.state.level.field, SampleField());
}

// ---- names that are refused, at loading as at saving ----

enum class Dialogue { Load, Save };

// One name that must be refused, with the dialogue it is typed into. Blank names carry no reason:
// they give only the closing message, though still with the bell.
struct RefusedName {
  const char* name;
  Dialogue dialogue;
  const char* typed;
  const char* refusal;  // the line that says why, or nullptr for none
};

// GoogleTest finds this by the type of its argument and uses it to show the parameter, so it has
// to stay in the namespace of RefusedName.
void PrintTo(const RefusedName& c, std::ostream* os) {
  *os << (c.dialogue == Dialogue::Load ? "load" : "save") << " \"" << c.typed << "\"";
}

class RefusedNameTest : public LevelDialog, public ::testing::WithParamInterface<RefusedName> {};

// Says why with the bell, leaves the dialogue and changes nothing: neither
// the level in memory nor a file.
TEST_P(RefusedNameTest, IsToldAndChangesNothing) {
  const RefusedName& c = GetParam();
  const bool load = c.dialogue == Dialogue::Load;
  if (load) {
    // A level the name would reach if the refused part were dropped.
    WriteSample();
    // The file that maze.lvl would name if the extension were simply added to it. With it present,
    // a load that let the dot through would succeed and be noticed.
    Write(folder_ / "maze.lvl.lvl", SampleLevel());
  } else {
    GiveMombak();
    // With the folder there, a save to sub/maze could succeed if the slash were let through; the
    // check at the end looks inside it.
    fs::create_directory(folder_ / "sub");
  }
  const std::set<std::string> names = Names();
  const uint32_t bells = machine_.bellCount;
  host_.Key(load ? 'l' : 's').Text(c.typed).Enter();
  RunThroughWait();
  const char* const end = load ? LoadCanceled : SaveInterrupted;
  // Four rows when a reason is given, two when the name was blank.
  EXPECT_EQ(RowsAfter(load ? LoadPrompt : SavePrompt), c.refusal ? (Lines{"", c.refusal, "", end}) : (Lines{"", end}));
  EXPECT_EQ(machine_.bellCount, bells + 1);
  ExpectBack();
  ExpectLevelUnchanged();
  EXPECT_EQ(Names(), names);
  if (!load) {
    EXPECT_TRUE(fs::is_empty(folder_ / "sub"));
  }
}

const char* const NoExtensions = "Extensions are not allowed !";
const char* const NoFolders = "Folder names are not allowed !";

// The same six kinds of name go to both dialogues. A lone dot and a dot at the end count as
// extensions, and a name of blanks counts as empty.
INSTANTIATE_TEST_SUITE_P(Names, RefusedNameTest,
                         ::testing::Values(RefusedName{"LoadEmpty", Dialogue::Load, "", nullptr},
                                           RefusedName{"LoadBlanks", Dialogue::Load, "   ", nullptr},
                                           RefusedName{"LoadExtension", Dialogue::Load, "maze.lvl", NoExtensions},
                                           RefusedName{"LoadDot", Dialogue::Load, ".", NoExtensions},
                                           RefusedName{"LoadTrailingDot", Dialogue::Load, "maze.", NoExtensions},
                                           RefusedName{"LoadFolder", Dialogue::Load, "sub/maze", NoFolders},
                                           RefusedName{"SaveEmpty", Dialogue::Save, "", nullptr},
                                           RefusedName{"SaveBlanks", Dialogue::Save, "   ", nullptr},
                                           RefusedName{"SaveExtension", Dialogue::Save, "maze.lvl", NoExtensions},
                                           RefusedName{"SaveDot", Dialogue::Save, ".", NoExtensions},
                                           RefusedName{"SaveTrailingDot", Dialogue::Save, "maze.", NoExtensions},
                                           RefusedName{"SaveFolder", Dialogue::Save, "sub/maze", NoFolders}),
                         testsupport::NameField());

TEST_F(LevelDialog, SaveWithoutMombakIsRefusedOnTheEditorScreen) {
  // Place the only MOMBAK and take it away again, as a user would: the
  // count drops to 0 while record 1 still holds type 1.
  editor_.state.level.creatures = CreatureTable{};
  // The first m enters creature mode, where a click places MOMBAK and a click with button 2 on the
  // same cell removes him; the second m returns to placing blocks.
  host_.Key('m').Click(55, 55).Wait(5).Click(55, 55, 2).Wait(5).Key('m');
  Run();
  ASSERT_EQ(editor_.state.level.creatures.count, 0);
  // Makes sure of the trap: a check that looked at record 1 without the count would still see a
  // MOMBAK and let the save through.
  ASSERT_EQ(editor_.state.level.creatures.Record(1).type, Mombak);

  const platform::Framebuffer editorScreen = machine_.display;
  // The expected picture is made by drawing the box on the machine's own display and copying it;
  // the display is then put back, so that the S key starts from the plain editor screen.
  text::MessageBox(machine_, editor_.font, 50, 90, "THERE'S NO MOMBAK IN YOUR FIELD !", 0);
  const platform::Framebuffer withBox = machine_.display;
  machine_.display = editorScreen;

  const uint32_t bells = machine_.bellCount;
  host_.Key('s');
  RunThroughWait();
  // This refusal comes before any name is asked for, so the text screen must not have been
  // entered.
  EXPECT_EQ(ModeAtMark(), platform::VideoMode::Graphics);
  EXPECT_TRUE(std::equal(withBox.begin(), withBox.begin() + platform::VisibleBytes, DisplayAtMark().begin()));
  EXPECT_EQ(machine_.bellCount, bells + 1);
  // Back to the editor screen, the blank that ended the wait doing nothing.
  EXPECT_TRUE(
      std::equal(editorScreen.begin(), editorScreen.begin() + platform::VisibleBytes, machine_.display.begin()));
  EXPECT_TRUE(Names().empty());
}

TEST_F(LevelDialog, FileSystemFailuresAreToldAndTheLevelStays) {
  GiveMombak();
  struct Case {
    const char* what;
    fs::path folder;
    const char* folderInside;  // made in the folder first, or nullptr
    std::string line;
  };
  // The order matters for the last check of the test: the first case must leave nothing behind,
  // and the second makes the folder maze.cre, which stays as the only name.
  const Case cases[] = {
      {"missing folder", folder_ / "nowhere", nullptr,
       std::string("maze.lvl could not be written: ") + std::strerror(ENOENT)},
      {"creature file is a folder", folder_, "maze.cre",
       std::string("maze.cre could not be written: ") + std::strerror(EISDIR)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The dialogue takes its folder from the machine, so changing it here is enough to send the
    // save elsewhere.
    machine_.workFolder = c.folder;
    if (c.folderInside) fs::create_directory(c.folder / c.folderInside);
    const uint32_t bells = machine_.bellCount;
    host_.Key('s').Text("maze").Enter();
    RunThroughWait();
    EXPECT_EQ(RowsAfter(SavePrompt), (Lines{"", c.line, "", SaveInterrupted}));
    EXPECT_EQ(machine_.bellCount, bells + 1);
    ExpectBack();
    ExpectLevelUnchanged();
  }
  // The second case fails over the creature file alone, yet no maze.lvl may appear: the two files
  // are saved together or not at all.
  EXPECT_EQ(Names(), std::set<std::string>{"maze.cre"});
}

// Every write finds the disk full.
class FullDisk : public services::PosixFileSystem {
 public:
  // Reports no bytes written and hands back the error number. All other operations are those of
  // the real file system, so temporary files can be created and must be cleared away.
  int Write(int, const uint8_t*, size_t, size_t& written) override {
    written = 0;
    return ENOSPC;
  }
};

TEST_F(LevelDialog, AFullDiskIsToldAndLeavesNoFile) {
  GiveMombak();
  WriteSample();
  // One MOMBAK at (9, 9), unlike the three creatures in memory, so that an overwritten creature
  // file would be seen.
  const Bytes oldCreatures = {1, 0, 9, 0, 9, 0, 1, 0};
  Write(folder_ / "maze.cre", oldCreatures);
  FullDisk full;
  // No s is queued, as SaveLevel is called directly below; the keys go straight to its prompt.
  host_.Text("maze").Enter();
  Mark();
  host_.Key(' ');
  host_.captureWhenLeft = 1;
  // The full disk is in force for the save alone and is taken away before the files are checked.
  files_.Use(full);
  SaveLevel(editor_);
  files_.UseReal();
  ExpectBack();
  EXPECT_EQ(RowsAfter(SavePrompt),
            (Lines{"", std::string("maze.lvl could not be written: ") + std::strerror(ENOSPC), "", SaveInterrupted}));
  EXPECT_EQ(machine_.bellCount, 1u);
  EXPECT_EQ(Read(folder_ / "maze.lvl"), SampleLevel());
  EXPECT_EQ(Read(folder_ / "maze.cre"), oldCreatures);
  EXPECT_EQ(Names(), (std::set<std::string>{"maze.cre", "maze.lvl"}));
  ExpectLevelUnchanged();
}

// Dies at the first rename, when both temporaries are complete.
class KilledBeforeRenames : public services::PosixFileSystem {
 public:
  // SIGKILL can't be caught, so no cleanup code runs and the files stay exactly as they were at
  // this moment; the return is not reached.
  int Rename(const fs::path&, const fs::path&) override {
    ::raise(SIGKILL);
    return EINTR;
  }
};

// A save killed there, through the file layer's save of a pair and through
// the S dialogue that uses it.
enum class KilledThrough { FileLayer, Dialogue };

void PrintTo(KilledThrough through, std::ostream* os) {
  *os << (through == KilledThrough::FileLayer ? "the file layer" : "the S dialogue");
}

class KilledSaveTest : public LevelDialog, public ::testing::WithParamInterface<KilledThrough> {};

// The save runs in a forked child, since the kill ends the whole process. The parent then looks at
// the folder the child left and loads from it.
TEST_P(KilledSaveTest, LeavesTheOldPairLoadable) {
  WriteSample();
  GiveMombak();
  // What the killed save was writing: an empty grid and MOMBAK alone.
  editor_.state.level.field = LevelField{};
  // Both the grid and the count now differ from the files on disk, so the old pair can be told
  // from the new one. The final load in the parent also has to bring back the full grid and raise
  // the count from 1 to 3.
  editor_.state.level.creatures.count = 1;
  // The child gets a copy of the editor and the script but shares the folder on disk. Keys it
  // reads and changes it makes in memory do not reach the parent.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    KilledBeforeRenames killed;
    if (GetParam() == KilledThrough::FileLayer) {
      const Bytes level = EncodeLevel(editor_.state.level.field);
      const Bytes creatures = EncodeCreatures(editor_.state.level.creatures);
      (void)services::SaveFilePair(killed, folder_, {"maze.lvl", level}, {"maze.cre", creatures});
    } else {
      host_.Text("maze").Enter();
      files_.Use(killed);
      SaveLevel(editor_);
    }
    ::_exit(3);  // not reached: the save must die inside
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A save that returned would end the child with exit code 3 and no signal. The rename would then
  // not have been reached, and the file checks below would prove nothing.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the save ended with status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGKILL);

  EXPECT_EQ(Read(folder_ / "maze.lvl"), SampleLevel());
  EXPECT_EQ(Read(folder_ / "maze.cre"), SampleCreatures);
  // What the killed save left is hidden and no level file to any listing.
  for (const std::string& name : Names()) {
    if (name == "maze.lvl" || name == "maze.cre") continue;
    // The leading dot hides a leftover, and since its name does not end in a level extension it
    // can't be taken for a level either.
    EXPECT_EQ(name.front(), '.') << name;
    EXPECT_FALSE(name.ends_with(".lvl")) << name;
    EXPECT_FALSE(name.ends_with(".cre")) << name;
  }
  host_.Key('l').Text("maze").Enter().Key('y').Wait(8).Key(' ');
  Run();
  EXPECT_EQ(editor_.state.level.field, SampleField());
  EXPECT_EQ(editor_.state.level.creatures.count, 3);
}

INSTANTIATE_TEST_SUITE_P(Killed, KilledSaveTest, ::testing::Values(KilledThrough::FileLayer, KilledThrough::Dialogue),
                         [](const ::testing::TestParamInfo<KilledThrough>& info) {
                           // Test names may hold no blanks, so the wording of PrintTo can't serve
                           // here.
                           return info.param == KilledThrough::FileLayer ? "ThroughTheFileLayer" : "ThroughTheDialogue";
                         });

TEST_F(LevelDialog, RandomLevelsComeBackAsTheyWereSaved) {
  // A fixed seed gives the same 25 levels in every run, so a failing round can be repeated.
  std::mt19937 random(5);
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    EditorState& state = editor_.state;
    for (int16_t& cell : state.level.field.cells()) cell = static_cast<int16_t>(random() % BlockCount);
    state.level.creatures.count = static_cast<int16_t>(1 + random() % MaxCreatures);
    // All records are filled, those behind the count too. Record 1 is MOMBAK and the others are
    // types 2 to 7, in columns 2 to 30 and rows 2 to 18, the full ranges a load accepts.
    for (int i = 1; i <= MaxCreatures; ++i)
      state.level.creatures.Record(i) = {true, static_cast<int16_t>(i == 1 ? Mombak : 2 + random() % 6),
                                         static_cast<int16_t>(2 + random() % 29),
                                         static_cast<int16_t>(2 + random() % 17)};
    // A copy, while state refers to the live editor; the files of the round before are overwritten
    // each time.
    const EditorState saved = state;
    host_.Key('s').Text("round").Enter().Wait(8).Key(' ');
    Run();
    // Still being on the text screen would mean the save had not finished, and the keys of the
    // load would then go to the wrong dialogue. Hence an assertion that stops the test.
    ASSERT_EQ(machine_.mode, platform::VideoMode::Graphics);

    state.level.field = LevelField{};
    state.level.creatures.count = 0;
    host_.Key('l').Text("round").Enter().Key('y').Wait(8).Key(' ');
    Run();
    ASSERT_EQ(machine_.mode, platform::VideoMode::Graphics);
    ASSERT_EQ(state.level.field, saved.level.field);
    // Compares the whole table. Records behind the count are not in the file, but the load leaves
    // them as they were, so they match as well.
    ASSERT_EQ(state.level.creatures, saved.level.creatures);
  }
}

TEST_F(LevelDialog, TheKeyThatEndsAWaitIsTheNextCommand) {
  WriteSample();
  // The capital L has two effects: it ends the wait of the first load and is then read as the
  // command for a second.
  host_.Key('l').Text("maze").Enter().Key('n').Wait(8).Key('L');
  Run();  // ends at the second prompt
  // The L started another load: a fresh prompt, nothing typed yet.
  EXPECT_EQ(editor_.state.level.field, SampleField());
  EXPECT_EQ(machine_.mode, platform::VideoMode::Text);
  const int prompt = RowStarting(LoadPrompt);
  ASSERT_GE(prompt, 0);
  // The prompt ends in a blank, which the row as read does not show, so the last character is cut
  // off before comparing.
  EXPECT_EQ(Rows()[prompt], std::string(LoadPrompt).substr(0, std::string(LoadPrompt).size() - 1));
  // The question of the first load must be gone from the screen.
  EXPECT_EQ(RowStarting(Question), -1);
}

}  // namespace
}  // namespace editor::testing
