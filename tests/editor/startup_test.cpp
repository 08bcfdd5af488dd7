// Start-up as a user meets it: the first screen and state, and the data
// files that the editor cannot start without.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "tests/editor/editor_fixture.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

const char* const DataFiles[] = {"blocks10.blk", "mombak1A.blk", "mombak1B.blk", "en2.blk",    "en2x.blk",
                                 "en3.blk",      "en3x.blk",     "en4.blk",      "en4x.blk",   "en5a.blk",
                                 "en5ax.blk",    "en5b.blk",     "en5bx.blk",    "en6.blk",    "en6x.blk",
                                 "en7.blk",      "MAIN.PAL",     "scr13.FNT",    "mbklvls.doc"};

platform::Palette PaletteOf(const std::vector<uint8_t>& bytes) {
  platform::Palette palette{};
  for (int i = 0; i < 256; ++i) palette[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
  return palette;
}

TEST_F(EditorFixture, StartsWithAnEmptyLevelPlacingBlocks) {
  Start();
  const editor::EditorState& state = ed.state;
  EXPECT_EQ(state.level.creatures.count, 0);
  for (int16_t cell : state.level.field.cells()) ASSERT_EQ(cell, 0);
  EXPECT_EQ(state.currentBlock, 1);
  EXPECT_EQ(state.currentCreature, 1);
  EXPECT_EQ(state.mode, editor::PlacingMode::Blocks);
  EXPECT_EQ(machine.mode, platform::VideoMode::Graphics);
  EXPECT_TRUE(machine.mouse.Visible());
  EXPECT_EQ(machine.palette, PaletteOf(ReadAll(fs::path(MBK_DATA_DIR) / "MAIN.PAL")));
  // Every empty cell shows block picture 0 under the grid lines.
  for (int row = 2; row <= 18; ++row)
    for (int column = 2; column <= 30; ++column) ASSERT_TRUE(CellShowsBlock(column, row, 0)) << column << "," << row;
}

TEST_F(EditorFixture, PicturesGoToTheirSlots) {
  Start();
  const auto blocks = ReadAll(fs::path(MBK_DATA_DIR) / "blocks10.blk");
  ASSERT_GE(blocks.size(), 2184u);
  EXPECT_TRUE(std::equal(ed.state.blockImages.bytes.begin(), ed.state.blockImages.bytes.end(), blocks.begin()));
  const auto en7 = ReadAll(fs::path(MBK_DATA_DIR) / "en7.blk");
  ASSERT_GE(en7.size(), 832u);
  auto& creatures = ed.state.creatureImages;
  for (int frame = 1; frame <= 4; ++frame) {
    auto seventh = creatures.Picture(frame, 7);
    auto second = creatures.Picture(frame, 23);
    EXPECT_TRUE(std::equal(seventh.begin(), seventh.end(), en7.begin() + 104 * (frame - 1)));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), en7.begin() + 416 + 104 * (frame - 1)));
  }
  const auto mombakB = ReadAll(fs::path(MBK_DATA_DIR) / "mombak1B.blk");
  auto slot17 = creatures.Picture(1, 17);
  EXPECT_TRUE(std::equal(slot17.begin(), slot17.end(), mombakB.begin()));
  // Slots that no file fills stay zero.
  for (int slot : {8, 9, 15, 16, 18, 40})
    for (int frame = 1; frame <= 4; ++frame)
      for (uint8_t b : creatures.Picture(frame, slot)) ASSERT_EQ(b, 0) << slot;
}

// A data folder of copies, one of which the test spoils.
class DataFilesTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    data = MakeTempFolder("data");
    ASSERT_FALSE(data.empty());
    for (const char* name : DataFiles) fs::copy_file(fs::path(MBK_DATA_DIR) / name, data / name);
    machine.dataFolders = {data};
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(data, fs::perms::owner_all, ec);
    fs::remove_all(data, ec);
    EditorFixture::TearDown();
  }
  // Start-up that must stop: the exit status and the line on stderr.
  std::string StartExpectingStop() {
    testing::internal::CaptureStderr();
    int status = -1;
    try {
      Start();
    } catch (const platform::ProgramExit& exit) {
      status = exit.status;
    }
    std::string line = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    // Stopped before the display was switched or anything polled, so the
    // window never opened.
    EXPECT_EQ(machine.mode, platform::VideoMode::Text);
    EXPECT_EQ(host.polls, 0u);
    return line;
  }
  fs::path data;
};

TEST_F(DataFilesTest, AMissingFileStopsStartUpNamingIt) {
  for (const char* name : {"blocks10.blk", "mombak1A.blk", "en5bx.blk", "en7.blk", "MAIN.PAL", "scr13.FNT"}) {
    SCOPED_TRACE(name);
    fs::rename(data / name, data / "aside");
    std::string line = StartExpectingStop();
    EXPECT_EQ(line.rfind("mbkedit: ", 0), 0u) << line;
    EXPECT_NE(line.find(name), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_FALSE(fs::exists(work / name)) << "a read created the file";
    fs::rename(data / "aside", data / name);
  }
}

TEST_F(DataFilesTest, AnUnreadableFileStopsStartUp) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  for (const char* name : {"en3.blk", "MAIN.PAL"}) {
    SCOPED_TRACE(name);
    fs::permissions(data / name, fs::perms::none);
    std::string line = StartExpectingStop();
    EXPECT_NE(line.find(name), std::string::npos) << line;
    fs::permissions(data / name, fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST_F(DataFilesTest, ReadOnlyDataFilesAreEnough) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write every file";
  for (const char* name : DataFiles) fs::permissions(data / name, fs::perms::owner_read | fs::perms::group_read);
  fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
  Start();
  EXPECT_EQ(machine.mode, platform::VideoMode::Graphics);
}

TEST_F(DataFilesTest, APictureThatDoesNotFitItsSlotStopsStartUp) {
  auto bytes = ReadAll(data / "en4.blk");
  bytes[104 * 2] = 44;  // picture 2 claims 300 columns
  bytes[104 * 2 + 1] = 1;
  WriteAll(data / "en4.blk", bytes);
  std::string line = StartExpectingStop();
  EXPECT_NE(line.find("en4.blk"), std::string::npos) << line;
}

TEST_F(DataFilesTest, AShortPictureFileFillsOnlyTheSlotsItsBytesReach) {
  auto bytes = ReadAll(data / "en2.blk");
  bytes.resize(150);
  WriteAll(data / "en2.blk", bytes);
  auto blocks = ReadAll(data / "blocks10.blk");
  blocks.resize(104 * 3);
  WriteAll(data / "blocks10.blk", blocks);
  Start();
  auto slot = ed.state.creatureImages.Slot(2);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), slot.begin()));
  EXPECT_TRUE(std::all_of(slot.begin() + 150, slot.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(blocks.begin(), blocks.end(), ed.state.blockImages.bytes.begin()));
  EXPECT_TRUE(std::all_of(ed.state.blockImages.bytes.begin() + 312, ed.state.blockImages.bytes.end(),
                          [](uint8_t b) { return b == 0; }));
}

TEST_F(DataFilesTest, APaletteFileGoneLaterKeepsTheColoursLastRead) {
  std::vector<uint8_t> ramp(768);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i % 64);
  WriteAll(data / "MAIN.PAL", ramp);
  Start();
  const platform::Palette read = machine.palette;
  ASSERT_NE(read, platform::DefaultPalette());
  fs::remove(data / "MAIN.PAL");
  // Help goes to the text screen and back, which resets the colours.
  host.Key('h').Escape();
  RunPasses();
  EXPECT_EQ(machine.mode, platform::VideoMode::Graphics);
  EXPECT_EQ(machine.palette, read);
  EXPECT_FALSE(fs::exists(work / "MAIN.PAL"));
  EXPECT_FALSE(fs::exists(data / "MAIN.PAL"));
}

TEST_F(DataFilesTest, APaletteFileChangedLaterShowsAfterTheTextScreen) {
  Start();
  std::vector<uint8_t> grey(768, 21);
  grey[765] = 1, grey[766] = 2, grey[767] = 3;
  WriteAll(data / "MAIN.PAL", grey);
  host.Key('H').Escape();
  RunPasses();
  EXPECT_EQ(machine.palette[255], (platform::Rgb{1, 2, 3}));
  EXPECT_EQ(machine.palette[0], (platform::Rgb{21, 21, 21}));
}

}  // namespace
}  // namespace editortest
