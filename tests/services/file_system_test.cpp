#include "services/file_system.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>

#include "level/format.h"
#include "platform/data_folders.h"
#include "platform/headless/headless_host.h"
#include "services/data_lookup.h"
#include "tests/support/file_bytes.h"
#include "tests/support/ordinary_user.h"

namespace editor {
namespace {

namespace fs = std::filesystem;
using Bytes = testsupport::Bytes;

// The pair of a level: base + ".lvl" and base + ".cre", nothing when it
// was saved or the error.
std::optional<services::FileError> SaveLevelPair(const fs::path& folder, const std::string& base, const Bytes& level,
                                                 const Bytes& creatures, services::FileSystem& files) {
  const auto saved = services::SaveFilePair(files, folder, {base + ".lvl", level}, {base + ".cre", creatures});
  if (saved) return std::nullopt;
  return saved.error();
}

// A pair of level files through the file layer: the safe save and the
// guarded read.

class PairOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mbk_level_files_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(folder_, ec);
  }

  static Bytes Read(const fs::path& path) { return testsupport::ReadBytes(path); }
  static void Write(const fs::path& path, const Bytes& bytes) { testsupport::WriteBytes(path, bytes); }
  std::set<std::string> Names() const { return testsupport::NamesIn(folder_); }

  // An old pair on disk, to see that a failed save leaves it alone.
  void WriteOldPair() {
    Write(folder_ / "old.lvl", oldLevel_);
    Write(folder_ / "old.cre", oldCreatures_);
  }
  void ExpectOldPairIntact() {
    EXPECT_EQ(Read(folder_ / "old.lvl"), oldLevel_);
    EXPECT_EQ(Read(folder_ / "old.cre"), oldCreatures_);
    const auto level = level::DecodeLevel(Read(folder_ / "old.lvl"));
    const auto creatures = level::DecodeCreatures(Read(folder_ / "old.cre"));
    EXPECT_TRUE(level.has_value());
    EXPECT_TRUE(creatures.has_value());
  }

  fs::path folder_;
  Bytes oldLevel_ = Bytes(493, 7);
  Bytes oldCreatures_ = {2, 0, 2, 0, 2, 0, 1, 0, 9, 0, 9, 0, 4, 0};
  Bytes newLevel_ = Bytes(493, 12);
  Bytes newCreatures_ = {1, 0, 30, 0, 18, 0, 1, 0};
  services::PosixFileSystem posix_;
};

TEST_F(PairOnDisk, SaveWritesExactlyThePairAndNothingElse) {
  ASSERT_EQ(SaveLevelPair(folder_, "maze", newLevel_, newCreatures_, posix_), std::nullopt);
  EXPECT_EQ(Read(folder_ / "maze.lvl"), newLevel_);
  EXPECT_EQ(Read(folder_ / "maze.cre"), newCreatures_);
  EXPECT_EQ(Names(), (std::set<std::string>{"maze.cre", "maze.lvl"}));
}

TEST_F(PairOnDisk, SaveOverALongerFileLeavesNoOldTail) {
  Write(folder_ / "maze.lvl", Bytes(800, 3));
  Write(folder_ / "maze.cre", Bytes(92, 5));
  ASSERT_EQ(SaveLevelPair(folder_, "maze", newLevel_, newCreatures_, posix_), std::nullopt);
  EXPECT_EQ(fs::file_size(folder_ / "maze.lvl"), 493u);
  EXPECT_EQ(fs::file_size(folder_ / "maze.cre"), 2u + 6u * 1);
  EXPECT_EQ(Read(folder_ / "maze.cre"), newCreatures_);
}

// Writing in place kept a file's permissions; the new file that replaces it
// is created with exactly them, whatever the umask would take away, so a
// level kept private does not become readable to all and one shared with
// the group stays writable to it.
TEST_F(PairOnDisk, SaveKeepsThePermissionsOfTheFilesItReplaces) {
  const mode_t oldMask = ::umask(022);
  struct ModeCase {
    fs::perms level, creatures;
  };
  const auto rw = fs::perms::owner_read | fs::perms::owner_write;
  const auto groupRw = fs::perms::group_read | fs::perms::group_write;
  const auto othersRw = fs::perms::others_read | fs::perms::others_write;
  const ModeCase cases[] = {
      {rw, rw | fs::perms::group_read},                    // 0600, 0640
      {rw | groupRw, rw | groupRw},                        // 0660, 0660: the umask would take the group's write
      {rw | groupRw | othersRw, rw | groupRw | othersRw},  // 0666
      {fs::perms::owner_write, rw | fs::perms::others_read | fs::perms::owner_exec},  // 0200, 0704
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.level));
    WriteOldPair();
    fs::permissions(folder_ / "old.lvl", c.level);
    fs::permissions(folder_ / "old.cre", c.creatures);
    ASSERT_EQ(SaveLevelPair(folder_, "old", newLevel_, newCreatures_, posix_), std::nullopt);
    EXPECT_EQ(fs::status(folder_ / "old.lvl").permissions(), c.level);
    EXPECT_EQ(fs::status(folder_ / "old.cre").permissions(), c.creatures);
    fs::permissions(folder_ / "old.lvl", rw);
    EXPECT_EQ(Read(folder_ / "old.lvl"), newLevel_);
  }
  // A new pair gets what the umask leaves of read and write for all.
  ASSERT_EQ(SaveLevelPair(folder_, "new", newLevel_, newCreatures_, posix_), std::nullopt);
  ::umask(oldMask);
  const auto fresh = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
  EXPECT_EQ(fs::status(folder_ / "new.lvl").permissions(), fresh);
  EXPECT_EQ(fs::status(folder_ / "new.cre").permissions(), fresh);
}

// Writes a few bytes per call, as a pipe or a slow disk may.
class TrickleLayer : public services::PosixFileSystem {
 public:
  int Write(int fd, const uint8_t* data, size_t size, size_t& written) override {
    return services::PosixFileSystem::Write(fd, data, std::min<size_t>(size, 7), written);
  }
};

TEST_F(PairOnDisk, ShortWritesAreCarriedOnToTheEnd) {
  TrickleLayer trickle;
  ASSERT_EQ(SaveLevelPair(folder_, "maze", newLevel_, newCreatures_, trickle), std::nullopt);
  EXPECT_EQ(Read(folder_ / "maze.lvl"), newLevel_);
  EXPECT_EQ(Read(folder_ / "maze.cre"), newCreatures_);
}

TEST_F(PairOnDisk, MissingFolderIsToldAndCreatesNothing) {
  const auto error = SaveLevelPair(folder_ / "nowhere", "maze", newLevel_, newCreatures_, posix_);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->file, "maze.lvl");
  EXPECT_EQ(error->reason, std::strerror(ENOENT));
  EXPECT_TRUE(Names().empty());
}

TEST_F(PairOnDisk, FolderThatIsAFileIsTold) {
  Write(folder_ / "plain", Bytes{1});
  const auto error = SaveLevelPair(folder_ / "plain", "maze", newLevel_, newCreatures_, posix_);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->reason, std::strerror(ENOTDIR));
  EXPECT_EQ(Names(), std::set<std::string>{"plain"});
}

TEST_F(PairOnDisk, NameThatIsAFolderLeavesTheOldPair) {
  // Refused before anything is written, so the other file is not replaced
  // alone either.
  for (const char* folderName : {"old.lvl", "old.cre"}) {
    SCOPED_TRACE(folderName);
    WriteOldPair();
    fs::remove(folder_ / folderName);
    fs::create_directory(folder_ / folderName);
    const auto error = SaveLevelPair(folder_, "old", newLevel_, newCreatures_, posix_);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->file, folderName);
    EXPECT_EQ(error->reason, std::strerror(EISDIR));
    const char* otherName = std::string(folderName) == "old.lvl" ? "old.cre" : "old.lvl";
    EXPECT_EQ(Read(folder_ / otherName), std::string(otherName) == "old.lvl" ? oldLevel_ : oldCreatures_);
    EXPECT_EQ(Names(), (std::set<std::string>{"old.cre", "old.lvl"}));
    fs::remove_all(folder_ / folderName);
  }
}

// Body runs in a child process and returns 0 for success, 77 for "cannot
// be tried here", anything else for a fault.
using testsupport::InChild;

TEST_F(PairOnDisk, ReadOnlyFolderIsToldAndLeavesTheOldPair) {
  WriteOldPair();
  // The superuser writes anywhere, so a root test run saves as "nobody",
  // for whom the folder is read-only.
  const bool root = ::geteuid() == 0;
  fs::permissions(folder_, root ? fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec
                                : fs::perms::owner_read | fs::perms::owner_exec);
  const int status = InChild([&] {
    if (root && ::setuid(65534) != 0) return 77;
    const auto error = SaveLevelPair(folder_, "old", newLevel_, newCreatures_, posix_);
    if (!error) return 1;
    return error->file == "old.lvl" && error->reason == std::strerror(EACCES) ? 0 : 2;
  });
  fs::permissions(folder_, fs::perms::owner_all);
  if (status == 77) GTEST_SKIP() << "cannot give up the superuser's rights here";
  EXPECT_EQ(status, 0) << "1: the save succeeded, 2: the wrong file or reason";
  ExpectOldPairIntact();
  EXPECT_EQ(Names(), (std::set<std::string>{"old.cre", "old.lvl"}));
}

// A file made read-only is one the user did not want overwritten: the old
// program could not open it for writing, and a rename over it must not
// slip past that. Either file of the pair refuses the whole save.
TEST_F(PairOnDisk, ReadOnlyFileIsToldAndLeavesTheOldPair) {
  const bool root = ::geteuid() == 0;
  for (const char* readOnly : {"old.lvl", "old.cre"}) {
    SCOPED_TRACE(readOnly);
    WriteOldPair();
    constexpr auto readWrite = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
    for (const char* name : {"old.lvl", "old.cre"}) fs::permissions(folder_ / name, readWrite);
    fs::permissions(folder_ / readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The superuser writes anything, so a root test run saves as "nobody",
    // for whom the folder is writable and the file is not.
    if (root) fs::permissions(folder_, fs::perms::all);
    const int status = InChild([&] {
      if (root && ::setuid(65534) != 0) return 77;
      const auto error = SaveLevelPair(folder_, "old", newLevel_, newCreatures_, posix_);
      if (!error) return 1;
      return error->file == readOnly && error->reason == std::strerror(EACCES) ? 0 : 2;
    });
    fs::permissions(folder_, fs::perms::owner_all);
    if (status == 77) GTEST_SKIP() << "cannot give up the superuser's rights here";
    EXPECT_EQ(status, 0) << "1: the save succeeded, 2: the wrong file or reason";
    ExpectOldPairIntact();
    EXPECT_EQ(Names(), (std::set<std::string>{"old.cre", "old.lvl"}));
  }
}

// A real full disk: a 16 KiB memory file system, mounted in a mount
// namespace of a child process so that nothing outlives the test. Needs
// the rights to mount; elsewhere the injected failures below stand in.
TEST_F(PairOnDisk, FullDiskLeavesTheOldPair) {
  const fs::path small = folder_ / "small";
  fs::create_directory(small);
  const int status = InChild([&] {
    if (::unshare(CLONE_NEWNS) != 0) return 77;
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0) return 77;
    Write(small / "old.lvl", oldLevel_);
    Write(small / "old.cre", oldCreatures_);
    // Fill what is left, page by page, until the file system refuses.
    {
      std::ofstream filler(small / "filler", std::ios::binary);
      const std::string page(4096, 'x');
      for (int i = 0; i < 16 && filler; ++i) filler.write(page.data(), page.size()) << std::flush;
    }
    const auto error = SaveLevelPair(small, "old", newLevel_, newCreatures_, posix_);
    if (!error) return 1;
    if (error->reason != std::strerror(ENOSPC)) return 2;
    if (Read(small / "old.lvl") != oldLevel_ || Read(small / "old.cre") != oldCreatures_) return 3;
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(small)) ++entries;
    return entries == 3 ? 0 : 4;
  });
  if (status == 77) GTEST_SKIP() << "no rights to mount a small file system here";
  EXPECT_EQ(status, 0) << "1: the save succeeded, 2: not ENOSPC, 3: the old pair changed, 4: a temporary was left";
}

// Fails the n-th call of one kind with a chosen error: a full disk, a
// failing flush, a refused rename.
class FailingLayer : public services::PosixFileSystem {
 public:
  enum class Call { Open, Write, Fsync, Close, Rename, Link };
  FailingLayer(Call call, int nth, int error) : call_(call), nth_(nth), error_(error) {}

  int Open(const fs::path& path, int flags, uint32_t mode, int& fd) override {
    if (Fails(Call::Open)) return error_;
    return services::PosixFileSystem::Open(path, flags, mode, fd);
  }
  int Write(int fd, const uint8_t* data, size_t size, size_t& written) override {
    if (Fails(Call::Write)) return written = 0, error_;
    return services::PosixFileSystem::Write(fd, data, size, written);
  }
  int Fsync(int fd) override { return Fails(Call::Fsync) ? error_ : services::PosixFileSystem::Fsync(fd); }
  int Close(int fd) override {
    const int result = services::PosixFileSystem::Close(fd);
    return Fails(Call::Close) ? error_ : result;
  }
  int Rename(const fs::path& from, const fs::path& to) override {
    return Fails(Call::Rename) ? error_ : services::PosixFileSystem::Rename(from, to);
  }
  int Link(const fs::path& existing, const fs::path& name) override {
    return Fails(Call::Link) ? error_ : services::PosixFileSystem::Link(existing, name);
  }
  // Every call of the kind fails from the n-th on.
  void FailFromThenOn() { always_ = true; }

 private:
  bool Fails(Call call) {
    if (call != call_) return false;
    ++seen_;
    return always_ ? seen_ >= nth_ : seen_ == nth_;
  }
  bool always_ = false;
  Call call_;
  int nth_;
  int error_;
  int seen_ = 0;
};

struct FailureCase {
  const char* what;
  FailingLayer::Call call;
  int nth;
  int error;
  const char* file;
};

TEST_F(PairOnDisk, AnyFailureBeforeTheRenamesLeavesTheOldPairAndNoTemporary) {
  const FailureCase cases[] = {
      {"disk full on the level file", FailingLayer::Call::Write, 1, ENOSPC, "old.lvl"},
      {"disk full on the creature file", FailingLayer::Call::Write, 2, ENOSPC, "old.cre"},
      {"no descriptor left", FailingLayer::Call::Open, 2, EMFILE, "old.cre"},
      {"flush fails", FailingLayer::Call::Fsync, 2, EIO, "old.cre"},
      {"close fails", FailingLayer::Call::Close, 1, EIO, "old.lvl"},
      {"first rename refused", FailingLayer::Call::Rename, 1, EXDEV, "old.lvl"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteOldPair();
    FailingLayer failing(c.call, c.nth, c.error);
    const auto error = SaveLevelPair(folder_, "old", newLevel_, newCreatures_, failing);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->file, c.file);
    EXPECT_EQ(error->reason, std::strerror(c.error));
    ExpectOldPairIntact();
    EXPECT_EQ(Names(), (std::set<std::string>{"old.cre", "old.lvl"}));
  }
}

// The second rename can fail even after every check: a folder changed by
// someone else, a file system that refuses. The first file is put back,
// so the failure that is told leaves the old pair, never a new level file
// beside the old creature file.
TEST_F(PairOnDisk, SecondRenameFailingPutsTheFirstFileBack) {
  struct RollbackCase {
    const char* what;
    bool oldPair;
    FailingLayer::Call call;
    int nth;
  };
  const RollbackCase cases[] = {
      {"over an old pair", true, FailingLayer::Call::Rename, 2},
      {"a new pair", false, FailingLayer::Call::Rename, 2},
      // Without hard links the old file is moved aside: rename 1 moves it,
      // 2 puts the new one in its place, 3 is the creature file's.
      {"over an old pair, no hard links", true, FailingLayer::Call::Link, 1},
  };
  for (const RollbackCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"old.lvl", "old.cre"}) fs::remove(folder_ / name);
    if (c.oldPair) WriteOldPair();
    FailingLayer failing(c.call, c.nth, EPERM);
    std::optional<services::FileError> error;
    if (c.call == FailingLayer::Call::Link) {
      // The link fails, and then the creature file's rename.
      class NoLinksLayer : public FailingLayer {
       public:
        NoLinksLayer() : FailingLayer(Call::Link, 1, EPERM) {}
        int Rename(const fs::path& from, const fs::path& to) override {
          return ++renames_ == 3 ? EPERM : FailingLayer::Rename(from, to);
        }

       private:
        int renames_ = 0;
      } noLinks;
      error = SaveLevelPair(folder_, "old", newLevel_, newCreatures_, noLinks);
    } else {
      error = SaveLevelPair(folder_, "old", newLevel_, newCreatures_, failing);
    }
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->file, "old.cre");
    EXPECT_EQ(error->reason, std::strerror(EPERM));
    if (c.oldPair) {
      ExpectOldPairIntact();
      EXPECT_EQ(Names(), (std::set<std::string>{"old.cre", "old.lvl"}));
    } else {
      EXPECT_TRUE(Names().empty());
    }
  }
}

// Should the first file not go back either, the message says so: the one
// case where a told failure leaves one new file, and the user knows it.
TEST_F(PairOnDisk, AFirstFileThatCannotBePutBackIsTold) {
  WriteOldPair();
  FailingLayer failing(FailingLayer::Call::Rename, 2, EIO);
  failing.FailFromThenOn();
  const auto error = SaveLevelPair(folder_, "old", newLevel_, newCreatures_, failing);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->file, "old.cre");
  EXPECT_EQ(error->reason, std::string(std::strerror(EIO)) + "; and old.lvl could not be put back (" +
                               std::strerror(EIO) + "), it holds the new level");
  EXPECT_EQ(Read(folder_ / "old.lvl"), newLevel_);
  EXPECT_EQ(Read(folder_ / "old.cre"), oldCreatures_);
}

// A shared folder (mode 1777): the user's own level file, and a creature
// file of someone else that all may write. The rename over the creature
// file would be refused, so the save is, before anything is written.
TEST_F(PairOnDisk, StickyFolderRefusesAFileOfAnotherUserBeforeAnyRename) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to make files of two users";
  constexpr uid_t Nobody = 65534;
  WriteOldPair();
  fs::permissions(folder_, fs::perms::all | fs::perms::sticky_bit);
  ASSERT_EQ(::chown((folder_ / "old.lvl").c_str(), Nobody, Nobody), 0);
  fs::permissions(folder_ / "old.cre", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                           fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
  // And a pair that is all the user's own, which saves as ever.
  Write(folder_ / "mine.lvl", oldLevel_);
  Write(folder_ / "mine.cre", oldCreatures_);
  for (const char* name : {"mine.lvl", "mine.cre"}) ASSERT_EQ(::chown((folder_ / name).c_str(), Nobody, Nobody), 0);

  class CountingRenames : public services::PosixFileSystem {
   public:
    int Rename(const fs::path& from, const fs::path& to) override {
      ++renames;
      return services::PosixFileSystem::Rename(from, to);
    }
    int renames = 0;
  };
  const int status = InChild([&] {
    if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) return 77;
    CountingRenames counting;
    const auto error = SaveLevelPair(folder_, "old", newLevel_, newCreatures_, counting);
    if (!error) return 1;
    if (error->file != "old.cre" || error->reason != std::strerror(EPERM)) return 2;
    if (counting.renames != 0) return 4;
    return SaveLevelPair(folder_, "mine", newLevel_, newCreatures_, posix_) ? 3 : 0;
  });
  fs::permissions(folder_, fs::perms::owner_all);
  if (status == 77) GTEST_SKIP() << "cannot give up the superuser's rights here";
  EXPECT_EQ(status, 0) << "1: the save succeeded, 2: the wrong file or reason, 3: the user's own pair failed, "
                          "4: a rename was tried";
  ExpectOldPairIntact();
  EXPECT_EQ(Read(folder_ / "mine.lvl"), newLevel_);
  EXPECT_EQ(Names(), (std::set<std::string>{"mine.cre", "mine.lvl", "old.cre", "old.lvl"}));
}

// The superuser saving over a user's pair gives the new files back to that
// user, who can then go on saving them.
TEST_F(PairOnDisk, SaveKeepsTheOwnerAndGroupWhereTheProcessMay) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to save over another user's files";
  constexpr uid_t Nobody = 65534;
  WriteOldPair();
  for (const char* name : {"old.lvl", "old.cre"}) ASSERT_EQ(::chown((folder_ / name).c_str(), Nobody, Nobody), 0);
  fs::permissions(folder_, fs::perms::all);
  ASSERT_EQ(SaveLevelPair(folder_, "old", newLevel_, newCreatures_, posix_), std::nullopt);
  for (const char* name : {"old.lvl", "old.cre"}) {
    struct stat st {};
    ASSERT_EQ(::stat((folder_ / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, Nobody) << name;
    EXPECT_EQ(st.st_gid, Nobody) << name;
  }
  const int status = InChild([&] {
    if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) return 77;
    return SaveLevelPair(folder_, "old", oldLevel_, oldCreatures_, posix_) ? 1 : 0;
  });
  fs::permissions(folder_, fs::perms::owner_all);
  if (status == 77) GTEST_SKIP() << "cannot give up the superuser's rights here";
  EXPECT_EQ(status, 0) << "the user could not save their own pair again";
  ExpectOldPairIntact();
}

// A level linked in from another folder stays linked: the save replaces
// the file the link leads to, in that file's folder, and the link stays.
TEST_F(PairOnDisk, SaveWritesThroughSymbolicLinks) {
  const fs::path elsewhere = folder_ / "elsewhere";
  fs::create_directory(elsewhere);
  Write(elsewhere / "real.lvl", oldLevel_);
  Write(elsewhere / "real.cre", oldCreatures_);
  fs::create_symlink("elsewhere/real.lvl", folder_ / "lnk.lvl");    // relative
  fs::create_symlink(elsewhere / "real.cre", folder_ / "lnk.cre");  // absolute
  fs::permissions(elsewhere / "real.cre", fs::perms::owner_read | fs::perms::owner_write);

  ASSERT_EQ(SaveLevelPair(folder_, "lnk", newLevel_, newCreatures_, posix_), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(folder_ / "lnk.lvl"));
  EXPECT_TRUE(fs::is_symlink(folder_ / "lnk.cre"));
  EXPECT_EQ(Read(elsewhere / "real.lvl"), newLevel_);
  EXPECT_EQ(Read(elsewhere / "real.cre"), newCreatures_);
  EXPECT_EQ(fs::status(elsewhere / "real.cre").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Names(), (std::set<std::string>{"elsewhere", "lnk.cre", "lnk.lvl"}));
  EXPECT_EQ(testsupport::NamesIn(elsewhere), (std::set<std::string>{"real.cre", "real.lvl"}));
}

TEST_F(PairOnDisk, ALinkThatLeadsNowhereIsToldAndNothingIsWritten) {
  for (const char* dangling : {"lnk.lvl", "lnk.cre"}) {
    SCOPED_TRACE(dangling);
    for (const char* name : {"lnk.lvl", "lnk.cre"}) fs::remove(folder_ / name);
    Write(folder_ / "lnk.lvl", oldLevel_);
    Write(folder_ / "lnk.cre", oldCreatures_);
    fs::remove(folder_ / dangling);
    fs::create_symlink("gone/none", folder_ / dangling);
    const auto error = SaveLevelPair(folder_, "lnk", newLevel_, newCreatures_, posix_);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->file, dangling);
    EXPECT_EQ(error->reason, "it is a link to gone/none, which does not exist");
    EXPECT_EQ(Names(), (std::set<std::string>{"lnk.cre", "lnk.lvl"}));
    EXPECT_TRUE(fs::is_symlink(folder_ / dangling));
  }
}

// A pair written by an old PC has upper-case extensions; the save writes
// lower case and the old spelling gives way, with its permissions passed
// on, so no two pairs of one name are left.
TEST_F(PairOnDisk, SaveReplacesAnotherSpellingOfTheName) {
  Write(folder_ / "LEVEL1.LVL", oldLevel_);
  Write(folder_ / "LEVEL1.CRE", oldCreatures_);
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(folder_ / "LEVEL1.LVL", mode);
  const auto saved = services::SaveFilePair(posix_, folder_, {"LEVEL1.lvl", newLevel_, "LEVEL1.LVL"},
                                            {"LEVEL1.cre", newCreatures_, "LEVEL1.CRE"});
  ASSERT_TRUE(saved.has_value()) << saved.error().reason;
  EXPECT_EQ(Names(), (std::set<std::string>{"LEVEL1.cre", "LEVEL1.lvl"}));
  EXPECT_EQ(Read(folder_ / "LEVEL1.lvl"), newLevel_);
  EXPECT_EQ(fs::status(folder_ / "LEVEL1.lvl").permissions(), mode);

  // A failed save leaves the old spelling alone.
  Write(folder_ / "OLD.LVL", oldLevel_);
  Write(folder_ / "OLD.CRE", oldCreatures_);
  FailingLayer failing(FailingLayer::Call::Rename, 2, EIO);
  ASSERT_FALSE(services::SaveFilePair(failing, folder_, {"OLD.lvl", newLevel_, "OLD.LVL"},
                                      {"OLD.cre", newCreatures_, "OLD.CRE"}));
  EXPECT_EQ(Names(), (std::set<std::string>{"LEVEL1.cre", "LEVEL1.lvl", "OLD.CRE", "OLD.LVL"}));
  EXPECT_EQ(Read(folder_ / "OLD.LVL"), oldLevel_);
}

// ---- one file, folders, kinds of names ----

TEST_F(PairOnDisk, OneFileIsSavedWholeOverTheOldOneWithItsPermissions) {
  ASSERT_TRUE(services::SaveFile(posix_, folder_, {"shot.png", newLevel_}));
  EXPECT_EQ(Read(folder_ / "shot.png"), newLevel_);
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(folder_ / "shot.png", mode);
  ASSERT_TRUE(services::SaveFile(posix_, folder_, {"shot.png", oldCreatures_}, services::Flush::No));
  EXPECT_EQ(Read(folder_ / "shot.png"), oldCreatures_);
  EXPECT_EQ(fs::status(folder_ / "shot.png").permissions(), mode);
  EXPECT_EQ(Names(), std::set<std::string>{"shot.png"});

  // What refuses a pair refuses one file, before anything is written.
  fs::create_directory(folder_ / "dir.png");
  const auto folder = services::SaveFile(posix_, folder_, {"dir.png", newLevel_});
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().file, "dir.png");
  EXPECT_EQ(folder.error().reason, std::strerror(EISDIR));
  EXPECT_EQ(Names(), (std::set<std::string>{"dir.png", "shot.png"}));
}

TEST_F(PairOnDisk, OneFileThatFailsLeavesTheOldOneAndNoTemporary) {
  const FailureCase cases[] = {
      {"disk full", FailingLayer::Call::Write, 1, ENOSPC, "old.lvl"},
      {"flush fails", FailingLayer::Call::Fsync, 1, EIO, "old.lvl"},
      {"rename refused", FailingLayer::Call::Rename, 1, EXDEV, "old.lvl"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteOldPair();
    FailingLayer failing(c.call, c.nth, c.error);
    const auto saved = services::SaveFile(failing, folder_, {"old.lvl", newLevel_});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().file, c.file);
    EXPECT_EQ(saved.error().reason, std::strerror(c.error));
    ExpectOldPairIntact();
    EXPECT_EQ(Names(), (std::set<std::string>{"old.cre", "old.lvl"}));
  }
}

TEST_F(PairOnDisk, OneFileWaitsForTheDiskOnlyWhenAsked) {
  class CountingFlushes : public services::PosixFileSystem {
   public:
    int Fsync(int fd) override {
      ++flushes;
      return PosixFileSystem::Fsync(fd);
    }
    int flushes = 0;
  };
  CountingFlushes toDisk, notFlushed;
  ASSERT_TRUE(services::SaveFile(toDisk, folder_, {"a.png", newLevel_}, services::Flush::ToDisk));
  ASSERT_TRUE(services::SaveFile(notFlushed, folder_, {"b.png", newLevel_}, services::Flush::No));
  EXPECT_EQ(toDisk.flushes, 2) << "the file, then its folder";
  EXPECT_EQ(notFlushed.flushes, 0);
  EXPECT_EQ(Read(folder_ / "b.png"), newLevel_);
}

TEST_F(PairOnDisk, FoldersAreMadeWithTheirParentsOrToldWhyNot) {
  const mode_t oldMask = ::umask(022);
  Write(folder_ / "plain", Bytes{1});
  struct FolderCase {
    const char* what;
    const char* folder;
    services::Parents parents;
    const char* failed;  // the folder named in the error; nullptr: made
    std::string reason;
  };
  const FolderCase cases[] = {
      {"with its parents", "a/b/c", services::Parents::Make, nullptr, ""},
      {"already there", "a/b", services::Parents::MustExist, nullptr, ""},
      {"a trailing slash", "d/e/", services::Parents::Make, nullptr, ""},
      {"a parent missing", "x/y", services::Parents::MustExist, "x/y", std::strerror(ENOENT)},
      {"a file of the name", "plain", services::Parents::Make, "plain", "it is not a folder"},
      {"a file above it", "plain/z", services::Parents::Make, "plain/z", std::strerror(ENOTDIR)},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto made = services::MakeFolder(posix_, folder_ / c.folder, 0700, c.parents);
    if (c.failed == nullptr) {
      ASSERT_TRUE(made) << made.error().file << ": " << made.error().reason;
      EXPECT_TRUE(fs::is_directory(folder_ / c.folder));
    } else {
      ASSERT_FALSE(made);
      EXPECT_EQ(made.error().file, (folder_ / c.failed).string());
      EXPECT_EQ(made.error().reason, c.reason);
    }
  }
  ::umask(oldMask);
  // The folder asked for has the mode given, those above it a new folder's.
  EXPECT_EQ(fs::status(folder_ / "a/b/c").permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(folder_ / "a/b").permissions(), fs::perms::owner_all | fs::perms::group_read |
                                                           fs::perms::group_exec | fs::perms::others_read |
                                                           fs::perms::others_exec);
  EXPECT_EQ(Names(), (std::set<std::string>{"a", "d", "plain"}));
}

TEST_F(PairOnDisk, TheKindOfANameFollowsLinks) {
  Write(folder_ / "file", Bytes{1});
  fs::create_directory(folder_ / "dir");
  fs::create_directory_symlink("dir", folder_ / "to_dir");
  EXPECT_EQ(services::KindOfPath(posix_, folder_ / "file").value(), services::FileKind::Regular);
  EXPECT_EQ(services::KindOfPath(posix_, folder_ / "to_dir").value(), services::FileKind::Folder);
  EXPECT_TRUE(services::IsFolder(posix_, folder_ / "to_dir"));
  EXPECT_FALSE(services::IsFolder(posix_, folder_ / "file"));
  const auto missing = services::KindOfPath(posix_, folder_ / "gone");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().missing);
  EXPECT_FALSE(services::IsFolder(posix_, folder_ / "gone"));
}

// A lock excludes every other open of its file, in this process too, until
// it is released; a lock file is never reached through a link, and one
// taken away and made again under a waiting taker is opened again.
TEST_F(PairOnDisk, ALockIsHeldByOneOpenOfItsFileAtATime) {
  const fs::path path = folder_ / "a.lock";
  auto first = services::TakeLock(posix_, path);
  ASSERT_TRUE(first) << first.error().reason;
  EXPECT_TRUE(first->held());
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  auto second = services::TakeLock(posix_, path);
  ASSERT_TRUE(second) << second.error().reason;
  EXPECT_FALSE(second->held());
  first->Release();
  auto third = services::TakeLock(posix_, path);
  ASSERT_TRUE(third);
  EXPECT_TRUE(third->held());

  // Moved, the lock goes with it; destroyed, it is given back.
  {
    services::FileLock moved = std::move(*third);
    EXPECT_FALSE(third->held());
    EXPECT_FALSE(services::TakeLock(posix_, path)->held());
  }
  EXPECT_TRUE(services::TakeLock(posix_, path)->held());

  Write(folder_ / "notes", Bytes{1, 2});
  fs::create_symlink(folder_ / "notes", folder_ / "link.lock");
  const auto linked = services::TakeLock(posix_, folder_ / "link.lock");
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().reason, "it is a symbolic link");
  EXPECT_EQ(Read(folder_ / "notes"), (Bytes{1, 2}));
  fs::create_directory(folder_ / "dir.lock");
  EXPECT_FALSE(services::TakeLock(posix_, folder_ / "dir.lock"));
}

// The holder takes its lock file away between the taker's open and its
// lock: the taker must not count the orphan file as the lock of the name.
TEST_F(PairOnDisk, ALockFileTakenAwayUnderATakerIsOpenedAgain) {
  class RemovedBeforeLock : public services::PosixFileSystem {
   public:
    int Lock(int fd) override {
      if (times++ == 0) std::filesystem::remove(path);
      return PosixFileSystem::Lock(fd);
    }
    fs::path path;
    int times = 0;
  } files;
  files.path = folder_ / "a.lock";
  auto lock = services::TakeLock(files, files.path);
  ASSERT_TRUE(lock) << lock.error().reason;
  EXPECT_TRUE(lock->held());
  EXPECT_EQ(files.times, 2);
  ASSERT_TRUE(fs::exists(files.path));
  EXPECT_FALSE(services::TakeLock(posix_, files.path)->held()) << "the lock held is not that of the file of the name";
}

// The current folder first, then each data folder in turn; a file found
// nowhere is named in the current folder.
TEST_F(PairOnDisk, DataFilesAreFoundInTheCurrentFolderFirst) {
  platform::HeadlessHost host;
  platform::Machine machine(host);
  for (const char* folder : {"work", "one", "two"}) fs::create_directory(folder_ / folder);
  machine.workFolder = folder_ / "work";
  machine.dataFolders = {folder_ / "one", folder_ / "two"};
  Write(folder_ / "two" / "MAIN.PAL", Bytes{2});
  EXPECT_EQ(services::FindDataFile(posix_, machine, "MAIN.PAL"), folder_ / "two" / "MAIN.PAL");
  Write(folder_ / "one" / "MAIN.PAL", Bytes{1});
  EXPECT_EQ(services::FindDataFile(posix_, machine, "MAIN.PAL"), folder_ / "one" / "MAIN.PAL");
  Write(folder_ / "work" / "MAIN.PAL", Bytes{0});
  EXPECT_EQ(services::FindDataFile(posix_, machine, "MAIN.PAL"), folder_ / "work" / "MAIN.PAL");
  EXPECT_EQ(services::FindDataFile(posix_, machine, "en7.blk"), folder_ / "work" / "en7.blk");
}

TEST(DataFolders, OfTheRunningProgramSitBesideIt) {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  ASSERT_GT(n, 0);
  const fs::path exe(std::string(buffer, static_cast<size_t>(n)));
  services::PosixFileSystem files;
  EXPECT_EQ(services::DataFoldersOfExecutable(files), platform::DataFoldersBeside(exe));
  // Where the program cannot be found, there are none.
  class NoLinks : public services::PosixFileSystem {
    int ReadLink(const fs::path&, std::string&) override { return ENOENT; }
  } noLinks;
  EXPECT_TRUE(services::DataFoldersOfExecutable(noLinks).empty());
}

TEST_F(PairOnDisk, ReadingAMissingFileCreatesNothing) {
  const auto result = services::ReadWholeFile(posix_, folder_ / "gone.lvl", 493);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().missing);
  EXPECT_TRUE(Names().empty());
}

TEST_F(PairOnDisk, ReadingAFolderOrAPipeFails) {
  fs::create_directory(folder_ / "dir.lvl");
  const auto folder = services::ReadWholeFile(posix_, folder_ / "dir.lvl", 493);
  ASSERT_FALSE(folder.has_value());
  EXPECT_FALSE(folder.error().missing);
  EXPECT_EQ(folder.error().reason, std::strerror(EISDIR));

  ASSERT_EQ(::mkfifo((folder_ / "pipe.lvl").c_str(), 0600), 0);
  const auto pipe = services::ReadWholeFile(posix_, folder_ / "pipe.lvl", 493);
  ASSERT_FALSE(pipe.has_value());
  EXPECT_EQ(pipe.error().reason, "not a regular file");
}

TEST_F(PairOnDisk, ReadingTakesAtMostTheLimit) {
  Bytes big(1000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i);
  Write(folder_ / "big.lvl", big);
  const auto limited = services::ReadWholeFile(posix_, folder_ / "big.lvl", 493);
  ASSERT_TRUE(limited.has_value());
  EXPECT_EQ(*limited, Bytes(big.begin(), big.begin() + 493));
  const auto refused = services::ReadWholeFile(posix_, folder_ / "big.lvl", 493, services::Excess::Refuse);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().reason, "it is 1000 bytes long, more than the 493 it can hold");

  Write(folder_ / "small.cre", Bytes{1, 0, 5});
  const auto small = services::ReadWholeFile(posix_, folder_ / "small.cre", 92, services::Excess::Refuse);
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(*small, (Bytes{1, 0, 5}));
}

}  // namespace
}  // namespace editor
