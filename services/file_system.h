// The one way the programs reach files: whole-file reads with guards, the
// kind of a name, the listing of a folder, making folders, finding the
// data files and the safe save of one file or a pair of files, over a
// small set of system calls. The calls are virtual, so that a test can
// make any one of them fail the way a full disk or a damaged file system
// does, or stop the process at a chosen point, and a build for another
// platform can give its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace platform {
class Machine;
}

namespace services {

enum class FileKind { Regular, Folder, Link, Other };

struct FileInfo {
  FileKind kind = FileKind::Other;
  uint32_t mode = 0;  // the permission bits, set-id and sticky bits included
  uint32_t owner = 0, group = 0;
  uint64_t size = 0;
  uint64_t device = 0, inode = 0;  // together, which file it is
  int64_t modified = 0;            // when its bytes last changed: nanoseconds since 1970
};

// An owner or group that ChangeOwner leaves as it is.
constexpr uint32_t KeepId = static_cast<uint32_t>(-1);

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
  // To the byte at position from the start.
  virtual int Seek(int fd, uint64_t position) = 0;
  virtual int Fsync(int fd) = 0;
  virtual int Close(int fd) = 0;
  virtual int Info(int fd, FileInfo& info) = 0;
  // Follows symbolic links.
  virtual int PathInfo(const std::filesystem::path& path, FileInfo& info) = 0;
  // Does not follow a symbolic link: a link is FileKind::Link.
  virtual int LinkInfo(const std::filesystem::path& path, FileInfo& info) = 0;
  // What a symbolic link holds, as written in it.
  virtual int ReadLink(const std::filesystem::path& path, std::string& target) = 0;
  // The absolute path with every link followed; ENOENT when a link leads
  // nowhere.
  virtual int RealPath(const std::filesystem::path& path, std::filesystem::path& resolved) = 0;
  // The permission bits of an open file, exactly (no umask).
  virtual int ChangeMode(int fd, uint32_t mode) = 0;
  // The owner and group of an open file; KeepId leaves one as it is.
  virtual int ChangeOwner(int fd, uint32_t owner, uint32_t group) = 0;
  // A second name for a file (a hard link).
  virtual int Link(const std::filesystem::path& existing, const std::filesystem::path& name) = 0;
  // The user the process acts as: 0 is the superuser.
  virtual uint32_t EffectiveUser() = 0;
  // 0 when the process may write the file.
  virtual int CheckWritable(const std::filesystem::path& path) = 0;
  virtual int Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual int Unlink(const std::filesystem::path& path) = 0;
  // A new folder with the permission bits mode, less the umask.
  virtual int MakeFolder(const std::filesystem::path& path, uint32_t mode) = 0;
  // The names in a folder, "." and ".." left out, in no order.
  virtual int List(const std::filesystem::path& folder, std::vector<std::string>& names) = 0;
  // An exclusive lock on an open file, without waiting (flock(2)): EWOULDBLOCK
  // when another open of the file holds it. It is released when the file is
  // closed, or by the system when the process ends however it ends.
  virtual int Lock(int fd) = 0;
};

// The real calls of the operating system.
class PosixFileSystem : public FileSystem {
 public:
  int Open(const std::filesystem::path& path, int flags, uint32_t mode, int& fd) override;
  int Read(int fd, uint8_t* data, size_t size, size_t& done) override;
  int Write(int fd, const uint8_t* data, size_t size, size_t& done) override;
  int Seek(int fd, uint64_t position) override;
  int Fsync(int fd) override;
  int Close(int fd) override;
  int Info(int fd, FileInfo& info) override;
  int PathInfo(const std::filesystem::path& path, FileInfo& info) override;
  int LinkInfo(const std::filesystem::path& path, FileInfo& info) override;
  int ReadLink(const std::filesystem::path& path, std::string& target) override;
  int RealPath(const std::filesystem::path& path, std::filesystem::path& resolved) override;
  int ChangeMode(int fd, uint32_t mode) override;
  int ChangeOwner(int fd, uint32_t owner, uint32_t group) override;
  int Link(const std::filesystem::path& existing, const std::filesystem::path& name) override;
  uint32_t EffectiveUser() override;
  int CheckWritable(const std::filesystem::path& path) override;
  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int Unlink(const std::filesystem::path& path) override;
  int MakeFolder(const std::filesystem::path& path, uint32_t mode) override;
  int List(const std::filesystem::path& folder, std::vector<std::string>& names) override;
  int Lock(int fd) override;
};

// What a read does with the bytes of a file past its limit.
enum class Excess { Ignore, Refuse };

// Whether a name that is a symbolic link is followed. A program's private
// files (the kept level) are never reached through a link: a read of a
// link is refused, and a save replaces the link itself with the file.
enum class Links { Follow, DoNotFollow };

// Reads a regular file from its start, at most limit bytes; never creates
// a file. The open does not block, so a pipe or device of that name cannot
// hang the program before it is seen not to be a file. A name that does
// not exist is a FileError with missing set; a folder, a device, a read
// failure, and with Excess::Refuse a file longer than limit, are errors
// with the reason.
// With Links::DoNotFollow a name that is a symbolic link is refused ("it
// is a symbolic link") and the file opened is checked to be a regular file
// after the open.
platform::Result<std::vector<uint8_t>, FileError> ReadWholeFile(FileSystem& files, const std::filesystem::path& path,
                                                                size_t limit, Excess excess = Excess::Ignore,
                                                                Links links = Links::Follow);

// What is at path, links followed: its kind, or a FileError (with missing
// set when there is nothing of that name).
platform::Result<FileKind, FileError> KindOfPath(FileSystem& files, const std::filesystem::path& path);
// Whether path is a folder, or a link to one.
bool IsFolder(FileSystem& files, const std::filesystem::path& path);

// Makes a folder with the permission bits mode (less the umask), and with
// Parents::Make the folders above it that are missing, as new folders are
// made (0777 less the umask). A folder that is there already is kept as it
// is; a name that is something else is an error ("it is not a folder"),
// and so is a missing folder above it with Parents::MustExist. The error
// names the folder that could not be made.
enum class Parents { MustExist, Make };
platform::Result<void, FileError> MakeFolder(FileSystem& files, const std::filesystem::path& folder, uint32_t mode,
                                             Parents parents);

// The names in the folder, sorted.
platform::Result<std::vector<std::string>, FileError> ListFolder(FileSystem& files,
                                                                 const std::filesystem::path& folder);

// A lock file held open: the lock lasts as long as this object, or the
// process. Moved, not copied.
class FileLock {
 public:
  FileLock() = default;
  FileLock(FileSystem& files, int fd) : files_(&files), fd_(fd) {}
  FileLock(FileLock&& other) noexcept : files_(other.files_), fd_(std::exchange(other.fd_, -1)) {}
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { Release(); }

  bool held() const { return fd_ >= 0; }
  void Release();

 private:
  FileSystem* files_ = nullptr;
  int fd_ = -1;
};

// Takes the lock of the file at path without waiting: opens it (made empty,
// for its owner only, when missing; never through a link, and only a
// regular file) and locks it. A FileLock that is not held when another
// open of that file holds it, a FileError when it cannot be opened or
// locked. A lock file taken away and made again while this waited is
// opened again, so that two holders never lock two files of one name.
platform::Result<FileLock, FileError> TakeLock(FileSystem& files, const std::filesystem::path& path);

// One file to save: its name in the folder and its bytes, and optionally
// another spelling of that name whose file it replaces (taken away once
// the file is saved).
struct FileToSave {
  std::string name;
  std::span<const uint8_t> bytes;
  std::string replaces = {};
  Links links = Links::Follow;
};

// Writes both files in the folder so that the old pair or the new pair is
// there, never one of each, whatever failure is reported:
// - everything that could refuse the renames is checked first: a name
//   that is a folder or anything else but a file, a file that may not be
//   written, a file in a folder with the sticky bit that neither it nor
//   the folder is ours (it could not be replaced), a link that leads
//   nowhere;
// - each file goes to a hidden temporary (".name.tmpXXXXXX", created
//   exclusively) written whole and flushed, with exactly the permissions,
//   and where the process may the owner and group, of the file it
//   replaces;
// - only then are both renamed over the old names. The first old file is
//   kept under a hidden name (".name.oldXXXXXX") until the second rename
//   has succeeded; should the second fail all the same, it is put back.
// A name that is a symbolic link is written through: the file it leads to
// is replaced, in that file's folder, and the link stays; with
// Links::DoNotFollow the link itself is replaced by the new file.
platform::Result<void, FileError> SaveFilePair(FileSystem& files, const std::filesystem::path& folder,
                                               const FileToSave& first, const FileToSave& second);

// Whether a save waits until the disk holds it. A level must outlive a
// power cut from the moment it is told saved; a file that can be made
// again (a picture, a map) needs only never to be found half written, and
// a flush costs more than making it (a few milliseconds).
enum class Flush { ToDisk, No };

// Writes one file in the folder in the same way: the same checks first,
// then a hidden temporary written whole, with the old file's permissions
// and owner, renamed over the name only when complete; with Flush::ToDisk
// the temporary is flushed before the rename and the folder after it. The
// old file or the new one is there, never a part of either.
platform::Result<void, FileError> SaveFile(FileSystem& files, const std::filesystem::path& folder,
                                           const FileToSave& file, Flush flush = Flush::ToDisk);

}  // namespace services
