// The level kept in the state folder: when it is written (once a change has
// settled, at once at the end, never for a level nobody touched), what a
// folder that cannot be written does (one line, nothing else lost), how it
// reads back, editors running at once (each keeps its own level, and
// --resume takes the newest nobody holds), and the ending signals, which
// keep it and then end the process as the signal would.
#include "session/level_keeper.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "level/format.h"
#include "platform/headless/headless_host.h"
#include "session/keeping_host.h"
#include "support/file_bytes.h"
#include "tests/support/ordinary_user.h"

namespace {

namespace fs = std::filesystem;
using session::LevelKeeper;
using testsupport::Bytes;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

fs::path MakeTempFolder() {
  std::string pattern = (fs::temp_directory_path() / "mbk_keep.XXXXXX").string();
  const char* made = ::mkdtemp(pattern.data());
  return made == nullptr ? fs::path() : fs::path(made);
}

// Every write finds the disk full.
class FullDisk : public services::PosixFileSystem {
 public:
  int Write(int, const uint8_t*, size_t, size_t& done) override {
    done = 0;
    return ENOSPC;
  }
};

// The folder refuses new files, as a read-only one does even for root.
class ReadOnlyFolder : public services::PosixFileSystem {
 public:
  int Open(const fs::path& path, int flags, uint32_t mode, int& fd) override {
    if (flags & O_CREAT) return EROFS;
    return PosixFileSystem::Open(path, flags, mode, fd);
  }
};

class LevelKeeping : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTempFolder();
    ASSERT_FALSE(root.empty());
    folder = root / "state" / "mbkedit";
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
  }

  LevelKeeper& Keeper(services::FileSystem& files) {
    keeper.emplace(
        folder, files, [this] { return now; }, errors);
    return *keeper;
  }
  LevelKeeper& Keeper() { return Keeper(posix); }

  // Polls as the program does, every millisecond, for `micros`.
  void PollFor(int64_t micros) {
    for (const int64_t end = now + micros; now < end; now += 1000) keeper->Poll();
  }

  void GiveLevel() {
    level.field.At(5, 5) = 1;
    level.field.At(30, 18) = 20;
    level.creatures.count = 2;
    level.creatures.Record(1) = {true, level::Mombak, 4, 14};
    level.creatures.Record(2) = {true, 3, 6, 14};
  }

  Bytes KeptLevelFile() const { return ReadBytes(folder / "level.lvl"); }
  Bytes KeptCreatureFile() const { return ReadBytes(folder / "level.cre"); }
  bool KeptAsInMemory() const {
    return fs::exists(folder / "level.lvl") && KeptLevelFile() == level::EncodeLevel(level.field) &&
           KeptCreatureFile() == level::EncodeCreatures(level.creatures);
  }
  int ErrorLines() const {
    const std::string text = errors.str();
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  }

  fs::path root, folder;
  int64_t now = 1'000'000;
  std::ostringstream errors;
  services::PosixFileSystem posix;
  level::Level level;
  std::optional<LevelKeeper> keeper;
};

TEST_F(LevelKeeping, AChangeIsWrittenOnceItHasSettledAndNotBefore) {
  Keeper().Watch(level);
  GiveLevel();
  // Seen at the next look, written at the first look QuietTime after it.
  PollFor(session::QuietTime);
  EXPECT_FALSE(fs::exists(folder)) << "written before the change had settled";
  PollFor(2 * session::LookInterval);
  EXPECT_TRUE(KeptAsInMemory());
  EXPECT_EQ(keeper->writes(), 1);
  // The state folder is the user's alone.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  PollFor(10 * session::QuietTime);
  EXPECT_EQ(keeper->writes(), 1) << "an unchanged level was written again";
  EXPECT_TRUE(errors.str().empty());
}

// A disk that takes its time over every flush, as a busy or networked
// home folder does.
class SlowFlushes : public services::PosixFileSystem {
 public:
  int Fsync(int fd) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return services::PosixFileSystem::Fsync(fd);
  }
};

TEST_F(LevelKeeping, OnASlowDiskThePollsGoOnWhileTheLevelIsWritten) {
  SlowFlushes slow;
  keeper.emplace(
      folder, slow, [this] { return now; }, errors, session::Writing::InBackground);
  keeper->Watch(level);
  GiveLevel();
  // Three flushes of 100 ms in the caller's thread would hold one poll
  // for 300 ms; in the background no poll waits for them.
  std::chrono::steady_clock::duration longest{};
  for (const int64_t end = now + session::QuietTime + 2 * session::LookInterval; now < end; now += 1000) {
    const auto before = std::chrono::steady_clock::now();
    keeper->Poll();
    longest = std::max(longest, std::chrono::steady_clock::now() - before);
  }
  EXPECT_LT(longest, std::chrono::milliseconds(50));
  keeper->FinishWriting();
  EXPECT_EQ(keeper->writes(), 1);
  EXPECT_TRUE(KeptAsInMemory());

  // A change while a write is under way: the end waits for that write,
  // then writes the newest level.
  level.field.At(7, 7) = 4;
  PollFor(session::QuietTime + 2 * session::LookInterval);
  level.field.At(8, 8) = 5;
  keeper->KeepNow();
  EXPECT_EQ(keeper->writes(), 3);
  EXPECT_TRUE(KeptAsInMemory());
  EXPECT_EQ(ErrorLines(), 0);
  keeper.reset();  // it holds its slot through `slow`, which ends here
}

TEST_F(LevelKeeping, ADragIsWrittenOnceWhenItIsOver) {
  Keeper().Watch(level);
  // A cell every 100 ms for eight seconds: no write while it goes on.
  for (int step = 0; step < 80; ++step) {
    level.field.At(2 + step % 29, 2 + step / 29) = 1;
    PollFor(100'000);
  }
  EXPECT_EQ(keeper->writes(), 0);
  PollFor(session::QuietTime + session::LookInterval);
  EXPECT_EQ(keeper->writes(), 1);
  EXPECT_TRUE(KeptAsInMemory());
}

TEST_F(LevelKeeping, ALevelNobodyTouchedNeverReplacesTheOneKept) {
  fs::create_directories(folder);
  const Bytes earlier(level::LevelFileBytes, 7), earlierCreatures = {1, 0, 4, 0, 14, 0, 1, 0};
  WriteBytes(folder / "level.lvl", earlier);
  WriteBytes(folder / "level.cre", earlierCreatures);
  Keeper().Watch(level);  // the empty level of a start without --resume
  PollFor(3 * session::QuietTime);
  keeper->KeepNow();
  EXPECT_EQ(keeper->writes(), 0);
  EXPECT_EQ(KeptLevelFile(), earlier);
  EXPECT_EQ(KeptCreatureFile(), earlierCreatures);
}

TEST_F(LevelKeeping, TheEndWritesTheLastChangeAtOnceAndOnlyOnce) {
  Keeper().Watch(level);
  PollFor(session::QuietTime);
  GiveLevel();  // a level without MOMBAK is kept as well
  level.creatures.Record(1).type = 2;
  now += 1000;
  keeper->KeepNow();
  EXPECT_TRUE(KeptAsInMemory());
  keeper->KeepNow();
  PollFor(3 * session::QuietTime);
  EXPECT_EQ(keeper->writes(), 1);
}

TEST_F(LevelKeeping, AStateFolderThatCannotBeWrittenCostsOneLineAndNothingElse) {
  FullDisk full;
  ReadOnlyFolder readOnly;
  struct Case {
    const char* what;
    services::FileSystem* files;
    void (*prepare)(const fs::path& folder);
    int error;
  };
  const Case cases[] = {
      {"the state folder is a file", &posix,
       [](const fs::path& f) {
         fs::create_directories(f.parent_path());
         WriteBytes(f, {1});
       },
       0},
      {"a folder above it is a file", &posix, [](const fs::path& f) { WriteBytes(f.parent_path(), {1}); }, ENOTDIR},
      {"the disk is full", &full, [](const fs::path&) {}, ENOSPC},
      {"the folder is read-only", &readOnly, [](const fs::path&) {}, EROFS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root / "state");
    c.prepare(folder);
    errors.str("");
    level = {};
    Keeper(*c.files).Watch(level);
    GiveLevel();
    const level::Level before = level;
    PollFor(3 * session::QuietTime);
    level.field.At(9, 9) = 4;  // a later change fails again, silently
    PollFor(3 * session::QuietTime);
    keeper->KeepNow();
    EXPECT_EQ(keeper->writes(), 0);
    EXPECT_EQ(ErrorLines(), 1) << errors.str();
    EXPECT_NE(errors.str().find(folder.string()), std::string::npos) << errors.str();
    if (c.error != 0) {
      EXPECT_NE(errors.str().find(std::strerror(c.error)), std::string::npos) << errors.str();
    }
    // Nothing of the level in memory is lost, and no file is left behind.
    EXPECT_EQ(level.creatures, before.creatures);
    EXPECT_EQ(level.field.At(5, 5), 1);
    std::error_code ec;
    if (fs::is_directory(folder, ec)) {
      EXPECT_TRUE(fs::is_empty(folder)) << "a temporary was left";
    }
  }
}

TEST_F(LevelKeeping, AFolderThatIsPutRightIsWrittenAtTheNextChange) {
  fs::create_directories(folder.parent_path());
  WriteBytes(folder, {1});
  Keeper().Watch(level);
  GiveLevel();
  PollFor(3 * session::QuietTime);
  ASSERT_EQ(ErrorLines(), 1);
  fs::remove(folder);
  level.field.At(9, 9) = 4;
  PollFor(3 * session::QuietTime);
  EXPECT_TRUE(KeptAsInMemory());
  EXPECT_EQ(ErrorLines(), 1);
}

TEST_F(LevelKeeping, AFolderWithoutPermissionIsToldOnce) {
  fs::create_directories(folder);
  ASSERT_TRUE(testsupport::HandToOrdinaryUser(root));
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  // The superuser writes into any folder: the keeper is an ordinary user's.
  const int status = testsupport::AsOrdinaryUser([&] {
    Keeper().Watch(level);
    GiveLevel();
    PollFor(3 * session::QuietTime);
    keeper->KeepNow();
    EXPECT_EQ(ErrorLines(), 1) << errors.str();
    EXPECT_NE(errors.str().find(std::strerror(EACCES)), std::string::npos) << errors.str();
    EXPECT_EQ(keeper->writes(), 0);
    return 0;
  });
  if (status == testsupport::CannotTry) GTEST_SKIP() << "cannot give up the superuser's rights here";
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(testsupport::NamesIn(folder).empty());
}

TEST_F(LevelKeeping, AKeptLevelReadsBackWhole) {
  Keeper().Watch(level);
  GiveLevel();
  keeper->KeepNow();
  const auto read = session::ReadKeptLevel(posix, folder);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, level);
}

TEST_F(LevelKeeping, TheHistoryIsWrittenWithTheLevelAndLeadsToItWhenRead) {
  level::History history(level);
  Keeper().Watch(level, &history);
  GiveLevel();
  history.Commit(level);
  const level::Level first = level;
  // A drag cut off by a crash: on the disk with the level, not yet a step.
  level.field.At(10, 10) = 7;
  keeper->KeepNow();
  const auto read = session::ReadKeptHistory(posix, folder, *session::ReadKeptLevel(posix, folder));
  ASSERT_TRUE(read) << read.error().message;
  level::History back = *read;
  level::Level resumed = back.Current();
  EXPECT_EQ(resumed, level);
  ASSERT_TRUE(back.Undo(resumed));
  EXPECT_EQ(resumed, first);
  ASSERT_TRUE(back.Undo(resumed));
  EXPECT_EQ(resumed, level::Level{});
  EXPECT_FALSE(back.Undo(resumed));
}

TEST_F(LevelKeeping, AHistoryThatIsMissingDamagedOrForeignCostsTheHistoryOnly) {
  GiveLevel();
  level::History history;
  history.Commit(level);
  Bytes damaged = history.Encode();
  damaged[damaged.size() / 2] ^= 1;
  const std::string file = (folder / "level.undo").string();
  struct Case {
    const char* what;
    std::optional<Bytes> bytes;
    std::string problem;  // empty: read, with no step
  };
  const Case cases[] = {
      {"none kept", std::nullopt, ""},
      {"a bit flipped", damaged, file + ": the undo history is damaged (its check sum does not match)"},
      {"another program's file", Bytes{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}, file + ": not an undo history"},
      {"empty", Bytes{}, file + ": not an undo history"},
  };
  fs::create_directories(folder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(folder / "level.undo");
    if (c.bytes) WriteBytes(folder / "level.undo", *c.bytes);
    const auto read = session::ReadKeptHistory(posix, folder, level);
    if (c.problem.empty()) {
      ASSERT_TRUE(read) << read.error().message;
      EXPECT_EQ(read->UndoSteps(), 0u);
      EXPECT_EQ(read->Current(), level);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().message, c.problem);
    }
  }
}

TEST_F(LevelKeeping, AKeptLevelThatIsMissingOrDamagedIsToldAndNotUsed) {
  Bytes badLevel(level::LevelFileBytes, 0);
  badLevel[100] = 21;
  const Bytes goodLevel(level::LevelFileBytes, 2);
  const std::string levelFile = (folder / "level.lvl").string(), creatureFile = (folder / "level.cre").string();
  struct Case {
    const char* what;
    std::optional<Bytes> level, creatures;
    std::string problem;  // the whole line; empty: read, with `creatureCount` creatures
    int creatureCount;
    bool creatureFolder = false;  // a folder where the creature file would be
  };
  const Case cases[] = {
      {"nothing kept", std::nullopt, std::nullopt, "no level was kept in " + folder.string(), 0},
      {"a block out of range", badLevel, Bytes{0, 0}, levelFile + ": offset 100 holds 21, block number must be 0..20",
       0},
      {"a second MOMBAK", goodLevel, Bytes{2, 0, 4, 0, 4, 0, 1, 0, 5, 0, 5, 0, 1, 0},
       creatureFile + ": offset 12 holds 1, MOMBAK must be the first creature", 0},
      // Eight bytes: the count and one record of the three it announces.
      {"a creature file cut short", goodLevel, Bytes{3, 0, 4, 0, 4, 0, 1, 0},
       creatureFile + ": the file ends at byte 8, and 3 creatures need 20", 0},
      {"a creature file that is a folder", goodLevel, std::nullopt, creatureFile + ": " + std::strerror(EISDIR), 0,
       true},
      {"no creature file: no creatures", goodLevel, std::nullopt, "", 0},
      {"no MOMBAK is still a level", goodLevel, Bytes{1, 0, 4, 0, 4, 0, 3, 0}, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (c.level) WriteBytes(folder / "level.lvl", *c.level);
    if (c.creatures) WriteBytes(folder / "level.cre", *c.creatures);
    if (c.creatureFolder) fs::create_directory(folder / "level.cre");
    const auto read = session::ReadKeptLevel(posix, folder);
    if (c.problem.empty()) {
      ASSERT_TRUE(read) << read.error().message;
      EXPECT_EQ(level::EncodeLevel(read->field), goodLevel);
      EXPECT_EQ(read->creatures.count, c.creatureCount);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().message, c.problem);
    }
  }
}

// Another user's tricks in a shared state folder: the folder made by
// someone else or open to all, a link in its place, links at the kept
// names. Nothing is ever written or read through them; the folder is
// refused in one line and nothing is kept.
TEST_F(LevelKeeping, AStateFolderThatIsNotTheUsersOwnIsRefusedAndNothingGoesThroughALink) {
  const fs::path victim = root / "victim";
  fs::create_directories(victim);
  const Bytes notes = {'m', 'y', ' ', 'n', 'o', 't', 'e', 's'};
  WriteBytes(victim / "notes.txt", notes);
  const bool superuser = ::geteuid() == 0;
  struct Case {
    const char* what;
    std::string problem;  // after "FOLDER: "
    bool needsSuperuser = false;
  };
  const Case cases[] = {
      {"open to every user", "other users may write in it (mode 0777)"},
      {"writable by its group", "other users may write in it (mode 0770)"},
      {"a link to another folder", "it is a symbolic link, not a folder of your own"},
      {"made by another user", "it belongs to another user (uid 65534)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsSuperuser && !superuser) continue;  // only the superuser can give a folder away
    fs::remove_all(root / "state");
    fs::create_directories(folder.parent_path());
    if (std::string(c.what) == "a link to another folder") {
      fs::create_directory_symlink(victim, folder);
    } else {
      fs::create_directory(folder);
      fs::create_symlink(victim / "notes.txt", folder / "level.lvl");
      if (std::string(c.what) == "open to every user") ::chmod(folder.c_str(), 0777);
      if (std::string(c.what) == "writable by its group") ::chmod(folder.c_str(), 0770);
      if (c.needsSuperuser) {
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
      }
    }
    errors.str("");
    Keeper().Watch(level);
    GiveLevel();
    keeper->KeepNow();
    keeper->KeepNow();
    EXPECT_EQ(ReadBytes(victim / "notes.txt"), notes);
    EXPECT_FALSE(fs::exists(victim / "level.cre"));
    EXPECT_EQ(ErrorLines(), 1) << errors.str();
    EXPECT_NE(errors.str().find(folder.string() + ": " + c.problem), std::string::npos) << errors.str();
    const auto read = session::ReadKeptLevel(posix, folder);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, folder.string() + ": " + c.problem + "; the kept level is not read from it");
    level = {};
  }
}

TEST_F(LevelKeeping, KeptNamesThatAreLinksAreReplacedNotFollowedAndNeverRead) {
  const fs::path victim = root / "notes.txt";
  const Bytes notes = {'m', 'y', ' ', 'n', 'o', 't', 'e', 's'};
  WriteBytes(victim, notes);
  fs::create_directories(folder);
  ::chmod(folder.c_str(), 0700);

  // A read through a link is refused, whatever it leads to.
  fs::create_symlink(victim, folder / "level.lvl");
  const auto read = session::ReadKeptLevel(posix, folder);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message, (folder / "level.lvl").string() + ": it is a symbolic link");

  // A write replaces the link with the kept file and leaves what it led to.
  Keeper().Watch(level);
  GiveLevel();
  keeper->KeepNow();
  EXPECT_EQ(ErrorLines(), 0) << errors.str();
  EXPECT_EQ(ReadBytes(victim), notes);
  EXPECT_FALSE(fs::is_symlink(folder / "level.lvl"));
  EXPECT_TRUE(KeptAsInMemory());
}

// A kill or a power cut in the middle of a write leaves hidden files. The
// next start takes them away, and when the cut came between the renames
// of the two files, the older complete pair is what comes back.
TEST_F(LevelKeeping, WhatACutOffWriteLeftIsTidiedAndTheOlderCompletePairPreferred) {
  const Bytes oldGrid(level::LevelFileBytes, 2), newGrid(level::LevelFileBytes, 3);
  const Bytes oldCreatures = {1, 0, 4, 0, 4, 0, 1, 0}, newCreatures = {1, 0, 9, 0, 9, 0, 1, 0};
  struct Case {
    const char* what;
    bool levelRenamed, creaturesRenamed;
    Bytes grid;  // what a resume gives
    Bytes creatures;
  };
  const Case cases[] = {
      {"cut before both renames", false, false, oldGrid, oldCreatures},
      {"cut between the renames", true, false, oldGrid, oldCreatures},
      {"cut after both renames", true, true, newGrid, newCreatures},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    WriteBytes(folder / "level.lvl", c.levelRenamed ? newGrid : oldGrid);
    WriteBytes(folder / "level.cre", c.creaturesRenamed ? newCreatures : oldCreatures);
    WriteBytes(folder / ".level.lvl.old4k2x9q", oldGrid);
    if (!c.levelRenamed) WriteBytes(folder / ".level.lvl.tmpa1b2c3", newGrid);
    if (!c.creaturesRenamed) WriteBytes(folder / ".level.cre.tmpd4e5f6", newCreatures);
    WriteBytes(folder / ".notes.tmp123456", oldGrid);  // not the editor's: stays

    const auto read = session::ReadKeptLevel(posix, folder);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(level::EncodeLevel(read->field), c.grid);
    EXPECT_EQ(level::EncodeCreatures(read->creatures), c.creatures);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".notes.tmp123456", "level.cre", "level.lvl"}));
  }
}

// Two editors at once, each with its own keeper (the locks of two opens of
// one file exclude each other even in one process). Each keeps its level
// in a slot of its own; --resume takes the newest no running editor holds,
// and says which when more than one waits.
TEST_F(LevelKeeping, EachRunningEditorKeepsItsOwnLevelAndResumeTakesTheNewestNobodyHolds) {
  const auto keeperOf = [this](std::ostringstream& said) {
    return std::make_unique<LevelKeeper>(
        folder, posix, [this] { return now; }, said);
  };
  const auto kept = [this](const std::string& base) { return session::ReadKeptLevel(posix, folder, base).value(); };
  const auto age = [this](const std::string& base, int seconds) {
    for (const char* ending : {".lvl", ".cre"})
      fs::last_write_time(folder / (base + ending), fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
  };
  std::ostringstream saidB, saidC, saidD, saidE;

  // A paints and is kept first, in the names a single editor has always used.
  Keeper().Watch(level);
  GiveLevel();
  keeper->KeepNow();
  EXPECT_EQ(keeper->slot(), 1);
  // B runs beside it: one cell, no MOMBAK, kept in a slot of its own.
  level::Level levelB;
  auto b = keeperOf(saidB);
  b->Watch(levelB);
  levelB.field.At(3, 3) = 2;
  b->KeepNow();
  EXPECT_EQ(b->slot(), 2);
  level.field.At(7, 7) = 9;
  keeper->KeepNow();
  levelB.field.At(4, 4) = 2;
  b->KeepNow();
  EXPECT_EQ(kept("level"), level) << "B's write replaced A's level";
  EXPECT_EQ(kept("level-2"), levelB);
  EXPECT_TRUE(fs::exists(folder / "level.lock"));
  EXPECT_TRUE(fs::exists(folder / "level-2.lock"));

  // While both run, a --resume finds nothing of its own to take.
  std::ostringstream saidX;
  auto x = keeperOf(saidX);
  const auto none = x->Resume();
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "the only levels kept in " + folder.string() + " are those of editors still running");
  EXPECT_EQ(x->slot(), 0);
  x.reset();

  // A dies (kill -9: its lock goes with the process) mid-write, B is still
  // at work with a write of its own under way: C resumes A's level, the one
  // waiting, tidies A's leftovers and not B's, and says nothing more.
  WriteBytes(folder / ".level.lvl.tmpa1b2c3", Bytes(level::LevelFileBytes, 5));
  WriteBytes(folder / ".level-2.lvl.tmpd4e5f6", Bytes(level::LevelFileBytes, 6));
  const level::Level levelA = level;
  keeper.reset();
  auto c = keeperOf(saidC);
  auto resumed = c->Resume();
  ASSERT_TRUE(resumed) << resumed.error().message;
  EXPECT_EQ(resumed->level, levelA);
  EXPECT_EQ(resumed->base, "level");
  EXPECT_EQ(resumed->note, "");
  EXPECT_EQ(c->slot(), 1);
  EXPECT_FALSE(fs::exists(folder / ".level.lvl.tmpa1b2c3"));
  EXPECT_TRUE(fs::exists(folder / ".level-2.lvl.tmpd4e5f6")) << "a running editor's write was taken away";
  fs::remove(folder / ".level-2.lvl.tmpd4e5f6");
  // C's changes go to the slot it took, never to B's.
  level::Level levelC = resumed->level;
  c->Watch(levelC);
  levelC.field.At(9, 9) = 11;
  c->KeepNow();
  EXPECT_EQ(kept("level"), levelC);
  EXPECT_EQ(kept("level-2"), levelB);

  // Both end; B's level is the newer. D takes it and names the other; E,
  // run beside D, takes the one left.
  b.reset();
  c.reset();
  age("level", 60);
  age("level-2", 30);
  auto d = keeperOf(saidD);
  resumed = d->Resume();
  ASSERT_TRUE(resumed) << resumed.error().message;
  EXPECT_EQ(resumed->level, levelB);
  EXPECT_EQ(d->slot(), 2);
  EXPECT_EQ(resumed->note, "resumed the newest of 2 kept levels, " + (folder / "level-2.lvl").string() +
                               "; the other is still there: " + (folder / "level.lvl").string());
  auto e = keeperOf(saidE);
  resumed = e->Resume();
  ASSERT_TRUE(resumed) << resumed.error().message;
  EXPECT_EQ(resumed->level, levelC);
  EXPECT_EQ(resumed->note, "");
  EXPECT_EQ(e->slot(), 1);
  EXPECT_TRUE(saidB.str().empty() && saidC.str().empty() && saidD.str().empty() && saidE.str().empty());
}

// Without --resume a run holds no slot until it has something to keep, and
// then the lowest one no running editor holds: a dead run's level waits
// there until that first change, as it always has.
TEST_F(LevelKeeping, ANewRunTakesTheLowestFreeSlotAtItsFirstChange) {
  fs::create_directories(folder);
  ::chmod(folder.c_str(), 0700);
  const Bytes dead(level::LevelFileBytes, 7);
  WriteBytes(folder / "level.lvl", dead);
  WriteBytes(folder / "level-3.lvl", dead);  // of a run that had two beside it
  std::ostringstream saidB;
  LevelKeeper b(
      folder, posix, [this] { return now; }, saidB);
  level::Level levelB;
  b.Watch(levelB);
  Keeper().Watch(level);
  EXPECT_EQ(keeper->slot(), 0);
  EXPECT_EQ(b.slot(), 0);
  levelB.field.At(3, 3) = 2;
  b.KeepNow();
  EXPECT_EQ(b.slot(), 1);
  GiveLevel();
  keeper->KeepNow();
  EXPECT_EQ(keeper->slot(), 2);
  EXPECT_EQ(session::ReadKeptLevel(posix, folder, "level-2").value(), level);
  EXPECT_EQ(ReadBytes(folder / "level-3.lvl"), dead);
  // Names of no slot are not kept levels.
  WriteBytes(folder / "level-03.lvl", dead);
  WriteBytes(folder / "level-1.lvl", dead);
  WriteBytes(folder / "level-x.lvl", dead);
  keeper.reset();
  LevelKeeper c(
      folder, posix, [this] { return now; }, saidB);
  fs::last_write_time(folder / "level-3.lvl", fs::file_time_type::clock::now() - std::chrono::seconds(60));
  const auto resumed = c.Resume();
  ASSERT_TRUE(resumed) << resumed.error().message;
  EXPECT_EQ(resumed->level, level);
  EXPECT_EQ(resumed->note, "resumed the newest of 2 kept levels, " + (folder / "level-2.lvl").string() +
                               "; the other is still there: " + (folder / "level-3.lvl").string());
}

// Many editors started at once, each a process of its own, all keeping
// their levels while the others run: every level is kept, each in a slot
// of its own, none replaced.
TEST_F(LevelKeeping, ManyEditorsAtOnceEachKeepTheirOwnLevel) {
  constexpr int Editors = 8;
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  for (int n = 0; n < Editors; ++n) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      std::ostringstream said;
      services::PosixFileSystem files;
      level::Level mine;
      LevelKeeper own(
          folder, files, [] { return int64_t{0}; }, said);
      own.Watch(mine);
      mine.field.At(2 + n, 2) = 1;
      own.KeepNow();
      const char done = own.writes() == 1 && said.str().empty() ? 'y' : 'n';
      ssize_t written = ::write(ready[1], &done, 1);
      char wait;
      written += ::read(go[0], &wait, 1);  // until the test has seen them all
      ::_exit(written >= 1 ? 0 : 1);
    }
    children.push_back(child);
  }
  ::close(ready[1]);
  ::close(go[0]);
  std::string reports;
  char report;
  while (reports.size() < Editors && ::read(ready[0], &report, 1) == 1) reports += report;
  ::close(ready[0]);
  // All still run, each holding its slot: every slot holds one level of one.
  std::vector<int> cells;
  for (int slot = 1; slot <= Editors; ++slot) {
    const auto read = session::ReadKeptLevel(posix, folder, session::SlotBase(slot));
    ASSERT_TRUE(read) << read.error().message;
    for (int c = 2; c < 2 + Editors; ++c)
      if (read->field.At(c, 2) == 1) cells.push_back(c);
  }
  ::close(go[1]);
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(reports, std::string(Editors, 'y'));
  std::sort(cells.begin(), cells.end());
  std::vector<int> every(Editors);
  for (int n = 0; n < Editors; ++n) every[n] = 2 + n;
  EXPECT_EQ(cells, every) << "a level was replaced or kept twice";
  EXPECT_FALSE(fs::exists(folder / (session::SlotBase(Editors + 1) + ".lvl")));
}

TEST(StateFolder, FollowsXdgStateHomeThenHome) {
  struct Case {
    const char* state;
    const char* home;
    const char* folder;
  };
  const Case cases[] = {
      {"/x/state", "/home/u", "/x/state/mbkedit"},
      {nullptr, "/home/u", "/home/u/.local/state/mbkedit"},
      {"relative/state", "/home/u", "/home/u/.local/state/mbkedit"},  // a relative value is ignored
      {"", "/home/u", "/home/u/.local/state/mbkedit"},
      {nullptr, nullptr, ""},
  };
  const char* savedState = std::getenv("XDG_STATE_HOME");
  const char* savedHome = std::getenv("HOME");
  const std::optional<std::string> oldState = savedState ? std::optional<std::string>(savedState) : std::nullopt;
  const std::optional<std::string> oldHome = savedHome ? std::optional<std::string>(savedHome) : std::nullopt;
  const auto set = [](const char* name, const char* value) {
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  };
  for (const Case& c : cases) {
    set("XDG_STATE_HOME", c.state);
    set("HOME", c.home);
    EXPECT_EQ(session::StateFolder(), fs::path(c.folder)) << (c.state ? c.state : "(unset)");
  }
  set("XDG_STATE_HOME", oldState ? oldState->c_str() : nullptr);
  set("HOME", oldHome ? oldHome->c_str() : nullptr);
}

// Without a state folder the message says what is wrong with the values.
TEST(StateFolder, ItsAbsenceIsToldByWhatIsWrong) {
  struct Case {
    const char* state;
    const char* home;
    const char* reason;
  };
  const Case cases[] = {
      {nullptr, nullptr, "neither XDG_STATE_HOME nor HOME is set"},
      {"", "", "neither XDG_STATE_HOME nor HOME is set"},
      {nullptr, "home/u", "HOME is 'home/u', not an absolute path, and XDG_STATE_HOME is not set"},
      {"st", "home/u", "HOME is 'home/u', not an absolute path, and XDG_STATE_HOME is 'st', not an absolute path"},
      {"st", nullptr, "HOME is not set, and XDG_STATE_HOME is 'st', not an absolute path"},
  };
  const char* savedState = std::getenv("XDG_STATE_HOME");
  const char* savedHome = std::getenv("HOME");
  const std::optional<std::string> oldState = savedState ? std::optional<std::string>(savedState) : std::nullopt;
  const std::optional<std::string> oldHome = savedHome ? std::optional<std::string>(savedHome) : std::nullopt;
  const auto set = [](const char* name, const char* value) {
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  };
  services::PosixFileSystem files;
  for (const Case& c : cases) {
    set("XDG_STATE_HOME", c.state);
    set("HOME", c.home);
    ASSERT_EQ(session::StateFolder(), fs::path());
    EXPECT_EQ(session::NoStateFolderReason(), c.reason);
    const auto kept = session::ReadKeptLevel(files, session::StateFolder());
    ASSERT_FALSE(kept);
    EXPECT_EQ(kept.error().message, std::string("no level was kept: ") + c.reason);
  }
  set("XDG_STATE_HOME", oldState ? oldState->c_str() : nullptr);
  set("HOME", oldHome ? oldHome->c_str() : nullptr);
}

// An ending signal is only noted; the next poll keeps the level and ends
// the process by that signal, so the status is the one the signal gives.
class EndingSignal : public LevelKeeping, public ::testing::WithParamInterface<int> {};

TEST_P(EndingSignal, KeepsTheLevelThenEndsAsTheSignalWould) {
  const int signal = GetParam();
  Keeper().Watch(level);
  GiveLevel();
  platform::HeadlessHost inner;
  session::KeepingHost host(inner, *keeper);
  platform::Machine machine(host);
  EXPECT_EXIT(
      {
        session::CatchEndingSignals();
        ::raise(signal);
        // Still running: the handler only took note.
        if (session::PendingEndingSignal() != signal) ::_exit(3);
        machine.Poll();
        ::_exit(4);
      },
      ::testing::KilledBySignal(signal), "");
  EXPECT_TRUE(KeptAsInMemory());
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "Term" : info.param == SIGINT ? "Int" : "Hup");
                         });

}  // namespace
