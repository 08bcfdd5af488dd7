#include "services/files.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "services/file_system.h"

namespace services {

namespace {

using platform::DosFileTable;

// The handle services keep the interface of the old program's, which
// names no file system: they reach the disk through the real one. It holds
// no state, so one serves every machine.
FileSystem& Files() {
  static PosixFileSystem files;
  return files;
}

std::filesystem::path Resolve(const platform::Machine& machine, const std::string& name) {
  std::filesystem::path path(name);
  if (path.is_absolute()) return path;
  return platform::InWorkFolder(machine, name);
}

int16_t OpenError(int err, const std::filesystem::path& path) {
  switch (err) {
    case ENOENT: {
      // DOS tells a missing file from a missing folder.
      std::filesystem::path parent = path.parent_path();
      if (parent.empty()) parent = ".";
      return IsFolder(Files(), parent) ? dos::FileNotFound : dos::PathNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return dos::PathNotFound;
    case EMFILE:
    case ENFILE:
      return dos::TooManyOpenFiles;
    default:
      // EACCES, EPERM, EROFS, EISDIR, ETXTBSY and whatever else refuses the
      // open of something that is there.
      return dos::AccessDenied;
  }
}

int16_t IoError(int err) { return err == EBADF ? dos::InvalidHandle : dos::AccessDenied; }

// The descriptor behind a DOS handle, or -1. Handles 0 to 4 are the standard
// devices of DOS; they are not handed to this program's files, and reading
// them would wait on the terminal, so they read nothing here.
int Descriptor(const platform::Machine& machine, int16_t handle) {
  if (handle < DosFileTable::FirstHandle || handle >= DosFileTable::MaxHandles) return -1;
  return machine.files.fds[handle];
}

// Reads up to n bytes: the number read, or the errno of the first read
// when it fails (a later failure ends the read short).
platform::Result<size_t, int> ReadFully(int fd, uint8_t* to, size_t n) {
  size_t total = 0;
  while (total < n) {
    size_t got = 0;
    if (int error = Files().Read(fd, to + total, n - total, got); error != 0) {
      if (total == 0) return platform::Fail(error);
      break;
    }
    if (got == 0) break;
    total += got;
  }
  return total;
}

// Opens the file; returns the handle, or a negative DOS error.
int OpenHandle(platform::Machine& machine, const std::string& name) {
  // DOS reads the name up to its zero byte.
  std::string text = name.substr(0, name.find('\0'));
  auto& fds = machine.files.fds;
  int handle = DosFileTable::FirstHandle;
  while (handle < DosFileTable::MaxHandles && fds[handle] >= 0) ++handle;
  if (handle == DosFileTable::MaxHandles) return -dos::TooManyOpenFiles;
  std::filesystem::path path = Resolve(machine, text);
  // Read and write, and never created: the access mode asks for an existing
  // file that may be written.
  int fd = -1;
  if (int error = Files().Open(path, O_RDWR | O_CLOEXEC | O_NOCTTY, 0, fd); error != 0) return -OpenError(error, path);
  fds[handle] = fd;
  machine.files.release = [](int open) { Files().Close(open); };
  return handle;
}

}  // namespace

void FileOpen(platform::Machine& machine, const std::string& name, int16_t& handle, int16_t& error) {
  int result = OpenHandle(machine, name);
  // DOS returns the handle or the error in one register, and the old
  // program stored it before it stored the error flag; the two outputs are
  // written in that order, in case they are the same variable.
  handle = static_cast<int16_t>(result < 0 ? -result : result);
  error = 0;
  if (result < 0) error = static_cast<int16_t>(-result);
}

void FileClose(platform::Machine& machine, int16_t handle) {
  int fd = Descriptor(machine, handle);
  if (fd < 0) return;
  Files().Close(fd);
  machine.files.fds[handle] = -1;
}

uint16_t FileRead(platform::Machine& machine, int16_t handle, uint16_t count, std::span<uint8_t> buffer) {
  int fd = Descriptor(machine, handle);
  size_t n = std::min<size_t>(count, buffer.size());
  if (fd < 0 || n == 0) return 0;
  const auto read = ReadFully(fd, buffer.data(), n);
  return read ? static_cast<uint16_t>(*read) : 0;
}

namespace {
void ReadLowBytes(platform::Machine& machine, int16_t handle, int16_t& buffer, uint16_t count) {
  auto value = static_cast<uint16_t>(buffer);
  uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
  FileRead(machine, handle, count, bytes);
  buffer = static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}
}  // namespace

void FileReadWord(platform::Machine& machine, int16_t handle, int16_t& buffer) {
  ReadLowBytes(machine, handle, buffer, 2);
}

void FileReadByte(platform::Machine& machine, int16_t handle, int16_t& buffer) {
  ReadLowBytes(machine, handle, buffer, 1);
}

void FileSeek(platform::Machine& machine, int16_t handle, int16_t high, int16_t low) {
  int fd = Descriptor(machine, handle);
  if (fd < 0) return;
  const int64_t position = int64_t{high} * 65536 + static_cast<uint16_t>(low);
  // A position before the start is refused and the old one kept, as DOS
  // would report an error nobody looks at.
  if (position >= 0) Files().Seek(fd, static_cast<uint64_t>(position));
}

int16_t LoadFileInPlace(platform::Machine& machine, std::span<uint8_t> buffer, uint16_t count) {
  // The name ends at its zero byte, or at the end of the buffer.
  auto end = std::find(buffer.begin(), buffer.end(), uint8_t{0});
  std::string name(buffer.begin(), end);
  int handle = OpenHandle(machine, name);
  if (handle < 0) return static_cast<int16_t>(-handle);
  int fd = machine.files.fds[handle];
  size_t n = std::min<size_t>(count, buffer.size());
  int16_t result = 0;
  if (n > 0)
    if (auto read = ReadFully(fd, buffer.data(), n); !read) result = IoError(read.error());
  // Closed on every path, the failed read included.
  machine.files.fds[handle] = -1;
  if (int error = Files().Close(fd); error != 0 && result == 0) result = IoError(error);
  return result;
}

}  // namespace services
