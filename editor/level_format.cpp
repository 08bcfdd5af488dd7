#include "editor/level_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

namespace editor {
namespace {

// A read past the end of the file yields 0, as it did for the old program.
uint8_t ByteAt(std::span<const uint8_t> bytes, size_t offset) { return offset < bytes.size() ? bytes[offset] : 0; }

int16_t WordAt(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<int16_t>(ByteAt(bytes, offset) | (ByteAt(bytes, offset + 1) << 8));
}

void PutWord(std::vector<uint8_t>& out, int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  out.push_back(static_cast<uint8_t>(bits & 0xFF));
  out.push_back(static_cast<uint8_t>(bits >> 8));
}

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

Decoded<LevelField> DecodeLevel(std::span<const uint8_t> bytes) {
  LevelField field;
  for (size_t i = 0; i < LevelFileBytes; ++i) {
    const uint8_t value = ByteAt(bytes, i);
    if (!IsBlock(value)) return FormatError{i, value, "block number must be 0..20"};
    field.cells()[i] = value;
  }
  return field;
}

Decoded<std::vector<CreatureRecord>> DecodeCreatures(std::span<const uint8_t> bytes) {
  const int16_t count = WordAt(bytes, 0);
  if (count < 0 || count > MaxCreatures) return FormatError{0, count, "creature count must be 0..15"};
  std::vector<CreatureRecord> records;
  for (int i = 0; i < count; ++i) {
    const size_t at = CreatureFileBytes(i);
    CreatureRecord record{-1, WordAt(bytes, at + 4), WordAt(bytes, at), WordAt(bytes, at + 2)};
    if (record.column < FirstColumn || record.column > LastColumn)
      return FormatError{at, record.column, "creature column must be 2..30"};
    if (record.row < FirstRow || record.row > LastRow)
      return FormatError{at + 2, record.row, "creature row must be 2..18"};
    if (record.type < 1 || record.type > CreatureTypes)
      return FormatError{at + 4, record.type, "creature type must be 1..7"};
    if (record.type == Mombak && i > 0) return FormatError{at + 4, record.type, "MOMBAK must be the first creature"};
    records.push_back(record);
  }
  return records;
}

std::vector<uint8_t> EncodeLevel(const LevelField& field) {
  std::vector<uint8_t> out;
  out.reserve(LevelFileBytes);
  for (int16_t cell : field.cells()) out.push_back(static_cast<uint8_t>(cell));
  return out;
}

std::vector<uint8_t> EncodeCreatures(const CreatureTable& table) {
  const int count = std::clamp<int>(table.count, 0, MaxCreatures);
  std::vector<uint8_t> out;
  out.reserve(CreatureFileBytes(count));
  PutWord(out, static_cast<int16_t>(count));
  for (int i = 1; i <= count; ++i) {
    const CreatureRecord& record = table.Record(i);
    PutWord(out, record.column);
    PutWord(out, record.row);
    PutWord(out, record.type);
  }
  return out;
}

// ---- the real system calls ----

int PosixFileLayer::Open(const std::filesystem::path& path, int flags, mode_t mode, int& fd) {
  do {
    fd = ::open(path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? errno : 0;
}

int PosixFileLayer::Write(int fd, const uint8_t* data, size_t size, size_t& written) {
  ssize_t n;
  do {
    n = ::write(fd, data, size);
  } while (n < 0 && errno == EINTR);
  written = n < 0 ? 0 : static_cast<size_t>(n);
  return n < 0 ? errno : 0;
}

int PosixFileLayer::Fsync(int fd) { return ::fsync(fd) < 0 ? errno : 0; }
int PosixFileLayer::Close(int fd) { return ::close(fd) < 0 ? errno : 0; }

int PosixFileLayer::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str()) < 0 ? errno : 0;
}

int PosixFileLayer::Unlink(const std::filesystem::path& path) { return ::unlink(path.c_str()) < 0 ? errno : 0; }

// ---- saving a pair ----

namespace {

struct Temporary {
  std::filesystem::path path;
  bool exists = false;
};

// Creates a new temporary beside target with the given permissions, writes
// the bytes whole and flushes them to disk. Returns 0 or the errno of the
// step that failed.
int WriteTemporary(const std::filesystem::path& folder, const std::string& targetName, std::span<const uint8_t> bytes,
                   mode_t mode, FileLayer& files, std::mt19937& random, Temporary& temporary) {
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  int fd = -1;
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    std::string suffix(6, ' ');
    for (char& letter : suffix) letter = Letters[random() % (sizeof(Letters) - 1)];
    temporary.path = folder / ("." + targetName + ".tmp" + suffix);
    error = files.Open(temporary.path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode, fd);
  }
  if (error != 0) return error;
  temporary.exists = true;

  size_t done = 0;
  while (done < bytes.size() && error == 0) {
    size_t written = 0;
    error = files.Write(fd, bytes.data() + done, bytes.size() - done, written);
    // A write that takes nothing and reports nothing would loop for ever.
    if (error == 0 && written == 0) error = EIO;
    done += written;
  }
  if (error == 0) error = files.Fsync(fd);
  const int closeError = files.Close(fd);
  return error != 0 ? error : closeError;
}

// A target that is a folder (or anything but a file) would only fail at the
// rename, when the other file of the pair may already have been replaced.
// A file that may not be written is refused too: the rename would replace
// it all the same, where the old program could not open it for writing.
// mode becomes the permissions that the new file takes: those of the file
// it replaces, which writing in place kept, or read and write for all
// (less the umask) for a new one.
int CheckTarget(const std::filesystem::path& target, mode_t& mode) {
  mode = 0666;
  struct stat info {};
  if (::stat(target.c_str(), &info) < 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  mode = info.st_mode & 0777;
  return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) < 0 ? errno : 0;
}

}  // namespace

std::optional<FileError> SaveLevelPair(const std::filesystem::path& folder, const std::string& base,
                                       std::span<const uint8_t> levelBytes, std::span<const uint8_t> creatureBytes,
                                       FileLayer& files) {
  const std::string names[2] = {base + ".lvl", base + ".cre"};
  const std::span<const uint8_t> contents[2] = {levelBytes, creatureBytes};
  Temporary temporaries[2];
  mode_t modes[2] = {0666, 0666};
  std::mt19937 random(std::random_device{}());

  auto failWith = [&](int which, int error) -> std::optional<FileError> {
    for (Temporary& temporary : temporaries)
      if (temporary.exists) files.Unlink(temporary.path);
    return FileError{names[which], Reason(error)};
  };

  for (int which = 0; which < 2; ++which)
    if (int error = CheckTarget(folder / names[which], modes[which]); error != 0) return failWith(which, error);
  for (int which = 0; which < 2; ++which)
    if (int error =
            WriteTemporary(folder, names[which], contents[which], modes[which], files, random, temporaries[which]);
        error != 0)
      return failWith(which, error);
  for (int which = 0; which < 2; ++which) {
    if (int error = files.Rename(temporaries[which].path, folder / names[which]); error != 0)
      return failWith(which, error);
    temporaries[which].exists = false;
  }

  // The renames are done and both files are whole on disk; flushing the
  // folder makes the new names last through a power cut. A file system
  // that cannot flush a folder still holds a good pair, so it is not told.
  int folderFd = -1;
  if (files.Open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, folderFd) == 0) {
    files.Fsync(folderFd);
    files.Close(folderFd);
  }
  return std::nullopt;
}

// ---- reading ----

ReadResult ReadWholeFile(const std::filesystem::path& path, size_t limit) {
  ReadResult result;
  int fd;
  do {
    // Non-blocking, so that a pipe or device of that name cannot hang the
    // editor before it is seen not to be a file.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    result.status = errno == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
    result.reason = Reason(errno);
    return result;
  }
  struct stat info {};
  if (::fstat(fd, &info) < 0) {
    result.reason = Reason(errno);
  } else if (S_ISDIR(info.st_mode)) {
    result.reason = Reason(EISDIR);
  } else if (!S_ISREG(info.st_mode)) {
    result.reason = "not a regular file";
  } else {
    result.bytes.resize(limit);
    size_t done = 0;
    while (done < limit) {
      const ssize_t n = ::read(fd, result.bytes.data() + done, limit - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result.reason = Reason(errno);
        break;
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    result.bytes.resize(done);
    if (result.reason.empty()) result.status = ReadStatus::Ok;
  }
  ::close(fd);
  if (result.status != ReadStatus::Ok) result.bytes.clear();
  return result;
}

}  // namespace editor
