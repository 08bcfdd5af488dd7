/*
 * Runs the DOS-style file services against real files in a temporary folder, from open through
 * read and seek to close, and the load that does all of it in one call. The fixture gives a
 * machine whose work folder is that temporary folder; a test writes a file there, opens it through
 * the machine and checks handle, error code and bytes. Handles are slots in the machine's file
 * table, so what earlier calls left open decides the number the next open gets.
 */
#include "services/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless/headless_host.h"
#include "tests/support/ordinary_user.h"

namespace {

namespace fs = std::filesystem;
namespace dos = services::dos;

// A fresh folder per test, set as the machine's current folder.
class FilesTest : public testing::Test {
 protected:
  FilesTest() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's own name keep tests that run at the same time in separate
    // processes out of each other's folders. Whatever an earlier process with the same id left
    // behind is removed first.
    folder = fs::temp_directory_path() /
             ("mbk_files_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    machine.workFolder = folder;
  }
  ~FilesTest() override {
    // With an error code these calls do not throw on a failed file operation, which would be fatal
    // in a destructor. In a test without locked.bin the change of permissions just fails and is
    // ignored.
    std::error_code ec;
    fs::permissions(folder / "locked.bin", fs::perms::owner_all, ec);
    fs::remove_all(folder, ec);
  }

  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  static std::vector<uint8_t> Counting(size_t n) {
    std::vector<uint8_t> bytes(n);
    // Multiplying by 3 makes the values repeat only after 256 bytes, so a read that starts at the
    // wrong offset shows up: byte 9 is 28 and byte 10 is 31.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 3 + 1);
    return bytes;
  }

  int16_t Open(const std::string& name) {
    int16_t handle = -1, error = -1;
    services::FileOpen(machine, name, handle, error);
    EXPECT_EQ(error, 0) << name;
    return handle;
  }

  int OpenCount() const {
    int n = 0;
    for (int fd : machine.files.fds) n += fd >= 0;
    return n;
  }

  fs::path folder;
  platform::HeadlessHost host;
  platform::Machine machine{host};
};

TEST_F(FilesTest, OpenGivesTheNextFreeHandleFromFive) {
  Write("a.blk", {1});
  int16_t first = Open("a.blk");
  int16_t second = Open("a.blk");
  EXPECT_EQ(first, 5);
  EXPECT_EQ(second, 6);
  services::FileClose(machine, first);
  EXPECT_EQ(Open("a.blk"), 5);
  EXPECT_EQ(Open((folder / "a.blk").string()), 7);  // an absolute name
}

TEST_F(FilesTest, NameEndsAtItsZeroByte) {
  Write("font.FNT", {42});
  // The explicit length of 16 keeps the zero byte and the seven letters after it in the string;
  // without it the string would already end at the zero.
  int16_t handle = Open(std::string("font.FNT\0garbage", 16));
  int16_t value = 0;
  services::FileReadByte(machine, handle, value);
  EXPECT_EQ(value, 42);
}

TEST_F(FilesTest, FailedOpenPutsTheErrorInBothOutputs) {
  Write("plain.txt", {1, 2});
  fs::create_directory(folder / "sub");
  struct Case {
    std::string name;
    int16_t error;
  };
  const Case cases[] = {
      {"missing.blk", dos::FileNotFound},
      {"sub/missing.blk", dos::FileNotFound},
      {"nofolder/x.blk", dos::PathNotFound},
      {"plain.txt/x.blk", dos::PathNotFound},  // a file where a folder should be
      {"sub", dos::AccessDenied},              // a folder is no file to open
      {"", dos::AccessDenied},                 // the current folder itself
  };
  for (const Case& c : cases) {
    int16_t handle = 99, error = 99;
    services::FileOpen(machine, c.name, handle, error);
    EXPECT_EQ(error, c.error) << '"' << c.name << '"';
    EXPECT_EQ(handle, c.error) << '"' << c.name << '"';
  }
  EXPECT_FALSE(fs::exists(folder / "missing.blk"));  // never created
  EXPECT_EQ(OpenCount(), 0);

  machine.workFolder = folder / "gone";
  int16_t handle = 0, error = 0;
  services::FileOpen(machine, "x.blk", handle, error);
  EXPECT_EQ(error, dos::PathNotFound);
}

TEST_F(FilesTest, ReadOnlyFileIsRefused) {
  Write("locked.bin", {1});
  ASSERT_TRUE(testsupport::HandToOrdinaryUser(folder));
  // Everyone may read the file and nobody may write it, so the refusal shows that FileOpen asks
  // for write access even when the caller means only to read.
  fs::permissions(folder / "locked.bin", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The superuser opens any file for writing: the open is an ordinary user's.
  const int status = testsupport::AsOrdinaryUser([&] {
    int16_t handle = 0, error = 0;
    services::FileOpen(machine, "locked.bin", handle, error);
    EXPECT_EQ(error, dos::AccessDenied);
    EXPECT_EQ(handle, dos::AccessDenied);
    return 0;
  });
  if (status == testsupport::CannotTry) GTEST_SKIP() << "cannot give up the superuser's rights here";
  EXPECT_EQ(status, 0);
}

TEST_F(FilesTest, OutputsAreWrittenHandleFirst) {
  Write("a.blk", {1});
  // One variable for both: the error, written last, is what stays.
  int16_t both = -1;
  // This call is the one that shows the order: handle 5 goes in first and 0 over it. The failed
  // open below stores the same code twice, so there either order would give the same result.
  services::FileOpen(machine, "a.blk", both, both);
  EXPECT_EQ(both, 0);
  services::FileOpen(machine, "missing.blk", both, both);
  EXPECT_EQ(both, dos::FileNotFound);
}

TEST_F(FilesTest, TooManyOpenFiles) {
  Write("a.blk", {1});
  for (int expected = 5; expected < platform::DosFileTable::MaxHandles; ++expected) EXPECT_EQ(Open("a.blk"), expected);
  int16_t handle = 0, error = 0;
  services::FileOpen(machine, "a.blk", handle, error);
  EXPECT_EQ(error, dos::TooManyOpenFiles);
  EXPECT_EQ(handle, dos::TooManyOpenFiles);
  services::FileClose(machine, 12);
  EXPECT_EQ(Open("a.blk"), 12);
}

// A program may end with files open; the machine that goes gives their
// descriptors back.
TEST_F(FilesTest, AMachineThatGoesClosesTheFilesLeftOpen) {
  Write("a.blk", {1});
  // The directory iterator holds a descriptor of its own while it counts. It is in each count
  // alike, so the differences below are not affected.
  const auto openDescriptors = [] {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  const int before = openDescriptors();
  {
    platform::HeadlessHost otherHost;
    platform::Machine other(otherHost);
    other.workFolder = folder;
    for (int i = 0; i < 3; ++i) {
      int16_t handle = 0, error = 0;
      services::FileOpen(other, "a.blk", handle, error);
      ASSERT_EQ(error, 0);
    }
    // Counted while the machine still lives; otherwise the last check could pass without the files
    // ever having been held open.
    EXPECT_EQ(openDescriptors(), before + 3);
  }
  EXPECT_EQ(openDescriptors(), before);
}

TEST_F(FilesTest, ReadFillsWhatTheFileHoldsAndKeepsTheRest) {
  Write("short.blk", Counting(100));
  int16_t handle = Open("short.blk");
  std::vector<uint8_t> buffer(104, 0xEE);

  EXPECT_EQ(services::FileRead(machine, handle, 0, buffer), 0);
  EXPECT_EQ(buffer, std::vector<uint8_t>(104, 0xEE));

  EXPECT_EQ(services::FileRead(machine, handle, 104, buffer), 100);
  std::vector<uint8_t> expected = Counting(100);
  expected.insert(expected.end(), 4, 0xEE);
  EXPECT_EQ(buffer, expected);

  // At the end of the file nothing more comes.
  EXPECT_EQ(services::FileRead(machine, handle, 104, buffer), 0);
  EXPECT_EQ(buffer, expected);
}

TEST_F(FilesTest, ReadNeverRunsPastTheBuffer) {
  Write("a.blk", Counting(50));
  int16_t handle = Open("a.blk");
  std::vector<uint8_t> buffer(20, 0);
  // The count, the file and the whole buffer are all longer than the span of 10, so the span alone
  // sets the limit. Byte 10 of the file is 31, so an overrun would change buffer[10].
  EXPECT_EQ(services::FileRead(machine, handle, 65535, std::span(buffer).first(10)), 10);
  EXPECT_EQ(buffer[9], Counting(10)[9]);
  EXPECT_EQ(buffer[10], 0);
}

TEST_F(FilesTest, NoOpenHandleReadsNothing) {
  Write("a.blk", Counting(10));
  int16_t open = Open("a.blk");
  services::FileClose(machine, open);
  // Covers a negative number, those below the first one handed out, the handle 5 just closed and
  // numbers far above it. Closing them must be harmless too.
  for (int handle : {-1, 0, 1, 2, 3, 4, 5, 19, 20, 32767}) {
    std::vector<uint8_t> buffer(4, 0xEE);
    EXPECT_EQ(services::FileRead(machine, static_cast<int16_t>(handle), 4, buffer), 0) << handle;
    EXPECT_EQ(buffer, std::vector<uint8_t>(4, 0xEE)) << handle;
    services::FileClose(machine, static_cast<int16_t>(handle));  // ignored
  }
}

TEST_F(FilesTest, ByteAndWordReadsSetOnlyTheLowBytes) {
  Write("a.blk", {0x34, 0x12, 0xAB, 0x9C});
  int16_t handle = Open("a.blk");
  int16_t value = 0;
  services::FileReadByte(machine, handle, value);
  EXPECT_EQ(value, 0x34);
  // The high byte is preset to 0x55 so that the read has to keep it: 0x12 from the file makes
  // 0x5512.
  value = 0x5500;
  services::FileReadByte(machine, handle, value);
  EXPECT_EQ(value, 0x5512);
  // The low byte comes first in the file, so AB 9C is read as 0x9CAB. As an int16_t that is
  // negative, hence the casts.
  services::FileReadWord(machine, handle, value);
  EXPECT_EQ(static_cast<uint16_t>(value), 0x9CAB);
  // At the end: nothing read, nothing changed.
  services::FileReadWord(machine, handle, value);
  EXPECT_EQ(static_cast<uint16_t>(value), 0x9CAB);
  // One byte left for a word read: only the low byte is replaced.
  services::FileSeek(machine, handle, 0, 3);
  value = 0x7777;
  services::FileReadWord(machine, handle, value);
  EXPECT_EQ(value, 0x779C);
}

TEST_F(FilesTest, SeekTakesTheLowWordUnsigned) {
  std::vector<uint8_t> bytes(65540, 0);
  bytes[65535] = 0xA1;
  bytes[65536] = 0xB2;
  bytes[3] = 0xC3;
  Write("big.bin", bytes);
  int16_t handle = Open("big.bin");
  int16_t value = 0;
  // The position is the first number times 65536 plus the second taken as unsigned: 1, 0 is 65536,
  // and 0, -1 is 65535. With a signed low part the latter would be -1, before the start of the
  // file.
  services::FileSeek(machine, handle, 1, 0);
  services::FileReadByte(machine, handle, value);
  EXPECT_EQ(value, 0xB2);
  value = 0;
  services::FileSeek(machine, handle, 0, -1);
  services::FileReadByte(machine, handle, value);
  EXPECT_EQ(value, 0xA1);
  // A position before the start is refused; the old one stays.
  services::FileSeek(machine, handle, 0, 3);
  services::FileSeek(machine, handle, -1, 0);
  value = 0;
  services::FileReadByte(machine, handle, value);
  EXPECT_EQ(value, 0xC3);
}

// The name must be shorter than size, since the zero byte goes right after it: blocks10.blk has 12
// characters and needs at least 13 bytes.
std::vector<uint8_t> NameBuffer(const std::string& name, size_t size) {
  std::vector<uint8_t> buffer(size, 0xEE);
  std::copy(name.begin(), name.end(), buffer.begin());
  buffer[name.size()] = 0;
  return buffer;
}

TEST_F(FilesTest, LoadFileInPlaceReadsOverTheName) {
  Write("blocks10.blk", Counting(20));
  std::vector<uint8_t> buffer = NameBuffer("blocks10.blk", 30);
  EXPECT_EQ(services::LoadFileInPlace(machine, buffer, 30), 0);
  // The 13 bytes of name and zero are overwritten by the 20 bytes read; the last 10 lie beyond
  // what the file holds and keep their filler.
  std::vector<uint8_t> expected = Counting(20);
  expected.insert(expected.end(), 10, 0xEE);
  EXPECT_EQ(buffer, expected);
  EXPECT_EQ(OpenCount(), 0);

  // A count beyond the buffer reads only what fits.
  buffer = NameBuffer("blocks10.blk", 15);
  EXPECT_EQ(services::LoadFileInPlace(machine, buffer, 65535), 0);
  EXPECT_EQ(buffer, Counting(15));
  EXPECT_EQ(OpenCount(), 0);
}

TEST_F(FilesTest, LoadFileInPlaceReportsTheFailedStep) {
  std::vector<uint8_t> buffer = NameBuffer("missing.blk", 20);
  std::vector<uint8_t> before = buffer;
  EXPECT_EQ(services::LoadFileInPlace(machine, buffer, 20), dos::FileNotFound);
  EXPECT_EQ(buffer, before);

  // A name without its zero byte is taken to the end of the buffer.
  std::vector<uint8_t> unterminated = {'n', 'o', 'n', 'e'};
  EXPECT_EQ(services::LoadFileInPlace(machine, unterminated, 4), dos::FileNotFound);
  EXPECT_EQ(OpenCount(), 0);
}

TEST_F(FilesTest, LoadFileInPlaceClosesTheFileWhenTheReadFails) {
  // The process's own memory opens for writing but cannot be read at 0.
  const std::string name = "/proc/self/mem";
  int16_t handle = 0, error = 0;
  services::FileOpen(machine, name, handle, error);
  if (error != 0) GTEST_SKIP() << "no " << name << " to open here";
  // The trial open only finds out whether the system allows it. It must be closed again, or the
  // count at the end would include it and not just a file left open by the load.
  services::FileClose(machine, handle);
  std::vector<uint8_t> buffer = NameBuffer(name, 32);
  EXPECT_NE(services::LoadFileInPlace(machine, buffer, 32), 0);
  EXPECT_EQ(OpenCount(), 0);
}

}  // namespace
