#include "services/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

namespace services {
namespace {

std::string Reason(int error) { return std::strerror(error); }

void Fill(const struct stat& st, FileInfo& info) {
  info.kind = S_ISREG(st.st_mode) ? FileKind::Regular : S_ISDIR(st.st_mode) ? FileKind::Folder : FileKind::Other;
  info.mode = st.st_mode & 07777;
  info.owner = st.st_uid;
  info.group = st.st_gid;
  info.size = static_cast<uint64_t>(st.st_size);
}

}  // namespace

// ---- the real system calls ----

int PosixFileSystem::Open(const std::filesystem::path& path, int flags, uint32_t mode, int& fd) {
  do {
    fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? errno : 0;
}

int PosixFileSystem::Read(int fd, uint8_t* data, size_t size, size_t& done) {
  ssize_t n;
  do {
    n = ::read(fd, data, size);
  } while (n < 0 && errno == EINTR);
  done = n < 0 ? 0 : static_cast<size_t>(n);
  return n < 0 ? errno : 0;
}

int PosixFileSystem::Write(int fd, const uint8_t* data, size_t size, size_t& done) {
  ssize_t n;
  do {
    n = ::write(fd, data, size);
  } while (n < 0 && errno == EINTR);
  done = n < 0 ? 0 : static_cast<size_t>(n);
  return n < 0 ? errno : 0;
}

int PosixFileSystem::Fsync(int fd) { return ::fsync(fd) < 0 ? errno : 0; }
int PosixFileSystem::Close(int fd) { return ::close(fd) < 0 ? errno : 0; }

int PosixFileSystem::Info(int fd, FileInfo& info) {
  struct stat st {};
  if (::fstat(fd, &st) < 0) return errno;
  Fill(st, info);
  return 0;
}

int PosixFileSystem::PathInfo(const std::filesystem::path& path, FileInfo& info) {
  struct stat st {};
  if (::stat(path.c_str(), &st) < 0) return errno;
  Fill(st, info);
  return 0;
}

int PosixFileSystem::CheckWritable(const std::filesystem::path& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) < 0 ? errno : 0;
}

int PosixFileSystem::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str()) < 0 ? errno : 0;
}

int PosixFileSystem::Unlink(const std::filesystem::path& path) { return ::unlink(path.c_str()) < 0 ? errno : 0; }

int PosixFileSystem::List(const std::filesystem::path& folder, std::vector<std::string>& names) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return errno;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  const int error = errno;
  ::closedir(dir);
  return error;
}

// ---- reading ----

Result<std::vector<uint8_t>, FileError> ReadWholeFile(FileSystem& files, const std::filesystem::path& path,
                                                      size_t limit, Excess excess) {
  const std::string file = path.filename().string();
  int fd = -1;
  if (int error = files.Open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0, fd); error != 0)
    return Fail(FileError{file, Reason(error), error == ENOENT});

  std::string reason;
  std::vector<uint8_t> bytes;
  FileInfo info;
  if (int error = files.Info(fd, info); error != 0) {
    reason = Reason(error);
  } else if (info.kind == FileKind::Folder) {
    reason = Reason(EISDIR);
  } else if (info.kind != FileKind::Regular) {
    reason = "not a regular file";
  } else if (excess == Excess::Refuse && info.size > limit) {
    reason =
        "it is " + std::to_string(info.size) + " bytes long, more than the " + std::to_string(limit) + " it can hold";
  } else {
    // Never more than the file holds, so a huge limit costs nothing.
    bytes.resize(static_cast<size_t>(std::min<uint64_t>(limit, info.size)));
    size_t done = 0;
    while (done < bytes.size()) {
      size_t got = 0;
      if (int error = files.Read(fd, bytes.data() + done, bytes.size() - done, got); error != 0) {
        reason = Reason(error);
        break;
      }
      if (got == 0) break;
      done += got;
    }
    bytes.resize(done);
    // A file that grew while it was read: with Refuse, a byte past the
    // limit is as much too long as a larger size would have been.
    if (reason.empty() && excess == Excess::Refuse && done == limit) {
      uint8_t extra = 0;
      size_t got = 0;
      if (files.Read(fd, &extra, 1, got) == 0 && got == 1)
        reason = "it is more than the " + std::to_string(limit) + " bytes it can hold";
    }
  }
  files.Close(fd);
  if (!reason.empty()) return Fail(FileError{file, reason, false});
  bytes.shrink_to_fit();
  return bytes;
}

Result<std::vector<std::string>, FileError> ListFolder(FileSystem& files, const std::filesystem::path& folder) {
  std::vector<std::string> names;
  if (int error = files.List(folder, names); error != 0)
    return Fail(FileError{folder.string(), Reason(error), error == ENOENT});
  std::sort(names.begin(), names.end());
  return names;
}

// ---- saving a pair ----

namespace {

struct Temporary {
  std::filesystem::path path;
  bool exists = false;
};

// Creates a new temporary beside the target with the given permissions,
// writes the bytes whole and flushes them to disk. Returns 0 or the errno
// of the step that failed.
int WriteTemporary(FileSystem& files, const std::filesystem::path& folder, const FileToSave& target, uint32_t mode,
                   std::mt19937& random, Temporary& temporary) {
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  int fd = -1;
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    std::string suffix(6, ' ');
    for (char& letter : suffix) letter = Letters[random() % (sizeof(Letters) - 1)];
    temporary.path = folder / ("." + target.name + ".tmp" + suffix);
    error = files.Open(temporary.path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode, fd);
  }
  if (error != 0) return error;
  temporary.exists = true;

  size_t done = 0;
  while (done < target.bytes.size() && error == 0) {
    size_t written = 0;
    error = files.Write(fd, target.bytes.data() + done, target.bytes.size() - done, written);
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
int CheckTarget(FileSystem& files, const std::filesystem::path& target, uint32_t& mode) {
  mode = 0666;
  FileInfo info;
  if (int error = files.PathInfo(target, info); error != 0) return error == ENOENT ? 0 : error;
  if (info.kind == FileKind::Folder) return EISDIR;
  if (info.kind != FileKind::Regular) return EINVAL;
  mode = info.mode & 0777;
  return files.CheckWritable(target);
}

}  // namespace

Result<void, FileError> SaveFilePair(FileSystem& files, const std::filesystem::path& folder, const FileToSave& first,
                                     const FileToSave& second) {
  const FileToSave* targets[2] = {&first, &second};
  Temporary temporaries[2];
  uint32_t modes[2] = {0666, 0666};
  std::mt19937 random(std::random_device{}());

  auto failWith = [&](int which, int error) -> Result<void, FileError> {
    for (Temporary& temporary : temporaries)
      if (temporary.exists) files.Unlink(temporary.path);
    return Fail(FileError{targets[which]->name, Reason(error), false});
  };

  for (int which = 0; which < 2; ++which)
    if (int error = CheckTarget(files, folder / targets[which]->name, modes[which]); error != 0)
      return failWith(which, error);
  for (int which = 0; which < 2; ++which)
    if (int error = WriteTemporary(files, folder, *targets[which], modes[which], random, temporaries[which]);
        error != 0)
      return failWith(which, error);
  for (int which = 0; which < 2; ++which) {
    if (int error = files.Rename(temporaries[which].path, folder / targets[which]->name); error != 0)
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
  return {};
}

}  // namespace services
