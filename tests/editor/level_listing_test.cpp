// The listing of the level files that a load starts with, on the text
// screen, through the file layer.
#include "editor/level_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/headless/headless_host.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class LevelListingTest : public testing::Test {
 protected:
  void SetUp() override { platform::SetTextMode(machine); }
  void Touch(const std::string& name) { std::ofstream(folder / name) << "x"; }
  void List() { editor::ListLevelFiles(machine, files, folder); }
  // Trailing blanks of a text row dropped, for readable comparisons.
  std::string Row(int row) const {
    std::string s = machine.text.Row(row);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  platform::HeadlessHost host;
  platform::Machine machine{host};
  services::PosixFileSystem files;
  testsupport::ScratchFolder scratch;
  const fs::path& folder = scratch.path();
};

TEST_F(LevelListingTest, ListsOnlyLevelFilesSortedWithoutRegardToCase) {
  Touch("c.lvl");
  Touch("B.lvl");
  Touch("a.lvl");
  Touch("c.cre");
  Touch("d.LVL");  // as an old PC wrote it: the load finds it
  Touch("e.lvl.bak");
  Touch(".lvl");              // a hidden name without an extension
  Touch(".f.lvl.tmpa1b2c3");  // the temporary of a save
  fs::create_directory(folder / "sub.lvl");
  List();
  EXPECT_EQ(Row(0), "a.lvl           B.lvl           c.lvl           d.LVL");
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(machine.text.cursorRow, 1);
  EXPECT_EQ(machine.text.cursorColumn, 0);
}

TEST_F(LevelListingTest, FiveNamesARowAndLongNamesTakeWiderSlots) {
  for (int i = 1; i <= 7; ++i) Touch("level" + std::to_string(i) + ".lvl");
  Touch("level8_with_a_long_name.lvl");
  Touch("level9.lvl");
  platform::PrintText(machine, "Levels:", platform::LineEnd::No);
  List();
  EXPECT_EQ(Row(0), "Levels:");
  EXPECT_EQ(Row(1), "level1.lvl      level2.lvl      level3.lvl      level4.lvl      level5.lvl");
  EXPECT_EQ(Row(2), "level6.lvl      level7.lvl      level8_with_a_long_name.lvl     level9.lvl");
  EXPECT_EQ(Row(3), "");
  EXPECT_EQ(machine.text.cursorRow, 3);
}

// The listing shows exactly the names that the load prompt can reach: a
// "." in the base name, a name longer than the prompt takes, or blanks the
// prompt would drop leave a file out; of two spellings of one level only
// the one the load takes is shown.
TEST_F(LevelListingTest, ShowsOnlyTheLevelsTheLoadCanReach) {
  const std::string longest(42, 'n');
  for (const std::string& name :
       {std::string(".hidden.lvl"), std::string("my.level.lvl"), std::string(" lead.lvl"), longest + "n.lvl",
        longest + ".lvl", std::string("maze.LVL"), std::string("maze.lvl"), std::string("OLD.Lvl")})
    Touch(name);
  List();
  EXPECT_EQ(Row(0), "maze.lvl        " + longest + ".lvl  OLD.Lvl");
  EXPECT_EQ(Row(1), "");
}

// Only the names are looked at: a pipe, a device or a huge file of a level
// name is never opened, so none of them can stop or slow the listing.
TEST_F(LevelListingTest, ALinkCountsAsWhatItPointsToAndNothingIsOpened) {
  Touch("real.lvl");
  fs::create_symlink(folder / "real.lvl", folder / "link.lvl");
  fs::create_symlink(folder / "nothere.lvl", folder / "dangling.lvl");
  fs::create_symlink("/dev/zero", folder / "zero.lvl");
  ASSERT_EQ(::mkfifo((folder / "pipe.lvl").c_str(), 0600), 0) << std::strerror(errno);
  { std::ofstream huge(folder / "huge.lvl"); }
  fs::resize_file(folder / "huge.lvl", uintmax_t{1} << 32);  // sparse: takes no room
  List();
  EXPECT_EQ(Row(0), "huge.lvl        link.lvl        real.lvl");
  EXPECT_EQ(Row(1), "");
}

// Fails the listing of the folder, or the information of one name.
class FailingFiles : public services::PosixFileSystem {
 public:
  int List(const fs::path& folder, std::vector<std::string>& names) override {
    return listError != 0 ? listError : PosixFileSystem::List(folder, names);
  }
  int PathInfo(const fs::path& path, services::FileInfo& info) override {
    return path.filename() == infoFails ? EIO : PosixFileSystem::PathInfo(path, info);
  }
  int listError = 0;
  std::string infoFails;
};

TEST_F(LevelListingTest, AnEmptyFolderAndAnUnreadableOneAreSaidInOneLine) {
  List();
  EXPECT_EQ(Row(0), "No level files here.");
  editor::ListLevelFiles(machine, files, folder / "missing");
  // The folder's full name may take more than one row.
  std::string said;
  for (int r = 1; r < machine.text.cursorRow; ++r) said += machine.text.Row(r);
  said.erase(said.find_last_not_of(' ') + 1);
  EXPECT_EQ(said, "Cannot read the folder " + (folder / "missing").string() + ": No such file or directory");
}

TEST_F(LevelListingTest, GoesThroughTheFileSystemItIsGiven) {
  Touch("a.lvl");
  Touch("b.lvl");
  FailingFiles failing;
  failing.infoFails = "a.lvl";
  editor::ListLevelFiles(machine, failing, folder);
  EXPECT_EQ(Row(0), "b.lvl") << "a name whose information cannot be had is left out";

  failing.listError = EACCES;
  platform::SetTextMode(machine);
  editor::ListLevelFiles(machine, failing, "levels");
  EXPECT_EQ(Row(0), "Cannot read the folder levels: Permission denied");
  EXPECT_EQ(machine.text.cursorRow, 1);
}

}  // namespace
