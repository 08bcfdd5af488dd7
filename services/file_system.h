// The one way the programs reach files: whole-file reads with guards, the
// listing of a folder and the safe save of a pair of files, over a small
// set of system calls. The calls are virtual, so that a test can make any
// one of them fail the way a full disk or a damaged file system does, or
// stop the process at a chosen point, and a build for another platform can
// give its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "services/result.h"

namespace services {

enum class FileKind { Regular, Folder, Other };

struct FileInfo {
  FileKind kind = FileKind::Other;
  uint32_t mode = 0;  // the permission bits
  uint32_t owner = 0, group = 0;
  uint64_t size = 0;
};

// A failed file operation: the file it concerned (as the user knows it)
// and the system's reason, in words.
struct FileError {
  std::string file;
  std::string reason;
  bool missing = false;  // the name does not exist at all
  bool operator==(const FileError&) const = default;
};

// The system calls. Each returns 0 or the errno value of the failure.
// Flags of Open are those of open(2).
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int Open(const std::filesystem::path& path, int flags, uint32_t mode, int& fd) = 0;
  // Reads or writes up to size bytes; done is how many went.
  virtual int Read(int fd, uint8_t* data, size_t size, size_t& done) = 0;
  virtual int Write(int fd, const uint8_t* data, size_t size, size_t& done) = 0;
  virtual int Fsync(int fd) = 0;
  virtual int Close(int fd) = 0;
  virtual int Info(int fd, FileInfo& info) = 0;
  // Follows symbolic links.
  virtual int PathInfo(const std::filesystem::path& path, FileInfo& info) = 0;
  // 0 when the process may write the file.
  virtual int CheckWritable(const std::filesystem::path& path) = 0;
  virtual int Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual int Unlink(const std::filesystem::path& path) = 0;
  // The names in a folder, "." and ".." left out, in no order.
  virtual int List(const std::filesystem::path& folder, std::vector<std::string>& names) = 0;
};

// The real calls of the operating system.
class PosixFileSystem : public FileSystem {
 public:
  int Open(const std::filesystem::path& path, int flags, uint32_t mode, int& fd) override;
  int Read(int fd, uint8_t* data, size_t size, size_t& done) override;
  int Write(int fd, const uint8_t* data, size_t size, size_t& done) override;
  int Fsync(int fd) override;
  int Close(int fd) override;
  int Info(int fd, FileInfo& info) override;
  int PathInfo(const std::filesystem::path& path, FileInfo& info) override;
  int CheckWritable(const std::filesystem::path& path) override;
  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int Unlink(const std::filesystem::path& path) override;
  int List(const std::filesystem::path& folder, std::vector<std::string>& names) override;
};

// What a read does with the bytes of a file past its limit.
enum class Excess { Ignore, Refuse };

// Reads a regular file from its start, at most limit bytes; never creates
// a file. The open does not block, so a pipe or device of that name cannot
// hang the program before it is seen not to be a file. A name that does
// not exist is a FileError with missing set; a folder, a device, a read
// failure, and with Excess::Refuse a file longer than limit, are errors
// with the reason.
Result<std::vector<uint8_t>, FileError> ReadWholeFile(FileSystem& files, const std::filesystem::path& path,
                                                      size_t limit, Excess excess = Excess::Ignore);

// The names in the folder, sorted.
Result<std::vector<std::string>, FileError> ListFolder(FileSystem& files, const std::filesystem::path& folder);

// One file of a pair to save: its name in the folder and its bytes.
struct FileToSave {
  std::string name;
  std::span<const uint8_t> bytes;
};

// Writes both files in the folder, replacing what was there under those
// names only when both are complete. Each goes first to a hidden temporary
// (".name.tmpXXXXXX", created exclusively), written whole and flushed to
// disk; only then are both renamed over the old names, and the folder is
// flushed. On a failure before the renames both temporaries are removed
// and the old files are as they were. A file that is replaced passes its
// permissions on to the new one; one that may not be written, a folder or
// anything else but a file of that name refuses the save at once.
Result<void, FileError> SaveFilePair(FileSystem& files, const std::filesystem::path& folder, const FileToSave& first,
                                     const FileToSave& second);

}  // namespace services
