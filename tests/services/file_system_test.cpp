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

#include "editor/level_format.h"
#include "tests/support/file_bytes.h"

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
    const auto level = DecodeLevel(Read(folder_ / "old.lvl"));
    const auto creatures = DecodeCreatures(Read(folder_ / "old.cre"));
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
// is created with them, so a level kept private does not become readable
// to all.
TEST_F(PairOnDisk, SaveKeepsThePermissionsOfTheFilesItReplaces) {
  const mode_t oldMask = ::umask(022);
  WriteOldPair();
  fs::permissions(folder_ / "old.lvl", fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(folder_ / "old.cre", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const auto error = SaveLevelPair(folder_, "old", newLevel_, newCreatures_, posix_);
  ASSERT_EQ(SaveLevelPair(folder_, "new", newLevel_, newCreatures_, posix_), std::nullopt);
  ::umask(oldMask);
  ASSERT_EQ(error, std::nullopt);
  EXPECT_EQ(fs::status(folder_ / "old.lvl").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(folder_ / "old.cre").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A new pair gets what the umask leaves of read and write for all.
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

// Runs body in a child process and returns its exit status; body returns
// 0 for success, 77 for "cannot be tried here", anything else for a fault.
template <typename Body>
int InChild(Body body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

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
  enum class Call { Open, Write, Fsync, Close, Rename };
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

 private:
  bool Fails(Call call) { return call == call_ && ++seen_ == nth_; }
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
