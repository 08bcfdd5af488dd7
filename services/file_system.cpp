#include "services/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#if defined(__linux__)
#include <sys/random.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

namespace services {
namespace {

std::string Reason(int error) { return std::strerror(error); }

void Fill(const struct stat& st, FileInfo& info) {
  info.kind = S_ISREG(st.st_mode)   ? FileKind::Regular
              : S_ISDIR(st.st_mode) ? FileKind::Folder
              : S_ISLNK(st.st_mode) ? FileKind::Link
                                    : FileKind::Other;
  info.mode = st.st_mode & 07777;
  info.owner = st.st_uid;
  info.group = st.st_gid;
  info.size = static_cast<uint64_t>(st.st_size);
  info.device = static_cast<uint64_t>(st.st_dev);
  info.inode = static_cast<uint64_t>(st.st_ino);
  info.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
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

int PosixFileSystem::Seek(int fd, uint64_t position) {
  if (position > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return EINVAL;
  return ::lseek(fd, static_cast<off_t>(position), SEEK_SET) < 0 ? errno : 0;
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

int PosixFileSystem::LinkInfo(const std::filesystem::path& path, FileInfo& info) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) < 0) return errno;
  Fill(st, info);
  return 0;
}

int PosixFileSystem::ReadLink(const std::filesystem::path& path, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) < buffer.size()) {
      target.assign(buffer.data(), static_cast<size_t>(n));
      return 0;
    }
    if (buffer.size() >= 65536) return ENAMETOOLONG;
    buffer.resize(buffer.size() * 2);
  }
}

int PosixFileSystem::RealPath(const std::filesystem::path& path, std::filesystem::path& resolved) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return errno;
  resolved = real;
  std::free(real);
  return 0;
}

int PosixFileSystem::ChangeMode(int fd, uint32_t mode) {
  return ::fchmod(fd, static_cast<mode_t>(mode)) < 0 ? errno : 0;
}

int PosixFileSystem::ChangeOwner(int fd, uint32_t owner, uint32_t group) {
  return ::fchown(fd, static_cast<uid_t>(owner), static_cast<gid_t>(group)) < 0 ? errno : 0;
}

int PosixFileSystem::Link(const std::filesystem::path& existing, const std::filesystem::path& name) {
  return ::link(existing.c_str(), name.c_str()) < 0 ? errno : 0;
}

uint32_t PosixFileSystem::EffectiveUser() { return static_cast<uint32_t>(::geteuid()); }

int PosixFileSystem::CheckWritable(const std::filesystem::path& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) < 0 ? errno : 0;
}

int PosixFileSystem::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str()) < 0 ? errno : 0;
}

int PosixFileSystem::Unlink(const std::filesystem::path& path) { return ::unlink(path.c_str()) < 0 ? errno : 0; }

int PosixFileSystem::Lock(int fd) {
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result < 0 && errno == EINTR);
  return result < 0 ? errno : 0;
}

int PosixFileSystem::MakeFolder(const std::filesystem::path& path, uint32_t mode) {
  return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) < 0 ? errno : 0;
}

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

platform::Result<std::vector<uint8_t>, FileError> ReadWholeFile(FileSystem& files, const std::filesystem::path& path,
                                                                size_t limit, Excess excess, Links links) {
  // The name is made only for an error: a read of many small files is
  // mostly system calls, and every copy of a path around them shows.
  const auto file = [&] { return path.filename().string(); };
  int fd = -1;
  const int noFollow = links == Links::DoNotFollow ? O_NOFOLLOW : 0;
  if (int error = files.Open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow, 0, fd); error != 0)
    return platform::Fail(
        FileError{file(), noFollow != 0 && error == ELOOP ? "it is a symbolic link" : Reason(error), error == ENOENT});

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
  if (!reason.empty()) return platform::Fail(FileError{file(), reason, false});
  bytes.shrink_to_fit();
  return bytes;
}

platform::Result<FileKind, FileError> KindOfPath(FileSystem& files, const std::filesystem::path& path) {
  FileInfo info;
  if (int error = files.PathInfo(path, info); error != 0)
    return platform::Fail(FileError{path.string(), Reason(error), error == ENOENT});
  return info.kind;
}

bool IsFolder(FileSystem& files, const std::filesystem::path& path) {
  const auto kind = KindOfPath(files, path);
  return kind && *kind == FileKind::Folder;
}

// ---- locks ----

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    files_ = other.files_;
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void FileLock::Release() {
  if (fd_ >= 0) files_->Close(fd_);
  fd_ = -1;
}

platform::Result<FileLock, FileError> TakeLock(FileSystem& files, const std::filesystem::path& path) {
  const std::string file = path.filename().string();
  // A holder that takes its lock file away (having nothing to keep) may do
  // so while another opened it and waits for the lock: the lock then got
  // is on a file nobody else will open, so the name is opened again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = -1;
    if (int error = files.Open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600, fd);
        error != 0)
      return platform::Fail(FileError{file, error == ELOOP ? "it is a symbolic link" : Reason(error), false});
    FileLock lock(files, fd);
    FileInfo opened, named;
    if (int error = files.Info(fd, opened); error != 0) return platform::Fail(FileError{file, Reason(error)});
    if (opened.kind != FileKind::Regular) return platform::Fail(FileError{file, "not a regular file"});
    if (int error = files.Lock(fd); error == EWOULDBLOCK || error == EAGAIN) {
      return FileLock();
    } else if (error != 0) {
      return platform::Fail(FileError{file, Reason(error)});
    }
    if (files.LinkInfo(path, named) == 0 && named.device == opened.device && named.inode == opened.inode) return lock;
  }
  return platform::Fail(FileError{file, "it is taken away and made again without end"});
}

platform::Result<void, FileError> MakeFolder(FileSystem& files, const std::filesystem::path& folder, uint32_t mode,
                                             Parents parents) {
  // "a/b/" names the folder b: its parent is a, not a/b.
  std::filesystem::path path = folder.lexically_normal();
  if (path.has_parent_path() && !path.has_filename()) path = path.parent_path();
  const auto notAFolder = [&] { return platform::Fail(FileError{path.string(), "it is not a folder", false}); };
  if (const auto kind = KindOfPath(files, path); kind) {
    if (*kind == FileKind::Folder) return {};
    return notAFolder();
  } else if (!kind.error().missing) {
    return platform::Fail(kind.error());
  }
  const std::filesystem::path parent = path.parent_path();
  if (parents == Parents::Make && !parent.empty() && parent != path)
    if (auto made = MakeFolder(files, parent, 0777, Parents::Make); !made) return made;
  if (int error = files.MakeFolder(path, mode); error != 0) {
    // Made by another process in the meantime, or a name that is not one.
    if (error == EEXIST) return IsFolder(files, path) ? platform::Result<void, FileError>{} : notAFolder();
    return platform::Fail(FileError{path.string(), Reason(error), error == ENOENT});
  }
  return {};
}

platform::Result<std::vector<std::string>, FileError> ListFolder(FileSystem& files,
                                                                 const std::filesystem::path& folder) {
  std::vector<std::string> names;
  if (int error = files.List(folder, names); error != 0)
    return platform::Fail(FileError{folder.string(), Reason(error), error == ENOENT});
  std::sort(names.begin(), names.end());
  return names;
}

// ---- saving a pair ----

namespace {

namespace fs = std::filesystem;

constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// The letters of the hidden names: a splitmix64 sequence from 64 bits of
// the system's random source. Linux's getrandom is one system call, where
// std::random_device first asks the processor what it offers, which under
// a hypervisor costs about 20 us, and a Mersenne twister takes 5 us to
// seed for six letters: together most of the CPU of writing a small file.
// Where the pool is not ready yet (early at boot) or there is no
// getrandom, random_device seeds it.
class NameRandom {
 public:
  NameRandom() {
#if defined(__linux__)
    if (getrandom(&state_, sizeof state_, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof state_)) return;
#endif
    std::random_device device;
    state_ = uint64_t{device()} << 32 | device();
  }
  uint64_t operator()() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  }

 private:
  uint64_t state_ = 0;
};

// A hidden name beside a file: "." + name + kind + six random letters.
fs::path HiddenName(const fs::path& file, const char* kind, NameRandom& random) {
  // Built piece by piece: GCC 12 warns falsely of an overlap in "." + name.
  std::string name = ".";
  name += file.filename().string();
  name += kind;
  for (int i = 0; i < 6; ++i) name += Letters[random() % (sizeof(Letters) - 1)];
  return file.parent_path() / name;
}

// One file of the pair on its way to the disk.
struct Target {
  const FileToSave* save = nullptr;
  fs::path path;        // where the new file goes: a link followed to its file
  bool exists = false;  // an old file is at path
  FileInfo old;         // that file, or the one of another spelling it replaces
  bool replacing = false;
  fs::path replaced;   // the other spelling, taken away after the save
  fs::path temporary;  // the new bytes, until renamed to path
  bool temporaryExists = false;
  fs::path backup;  // a second name of the old file, until the pair is saved
  bool backupExists = false;
};

// In a folder with the sticky bit (a shared folder), only the owner of a
// file, the owner of the folder or the superuser may replace or remove it.
int CheckReplaceable(FileSystem& files, const fs::path& file, const FileInfo& info) {
  FileInfo folder;
  if (int error = files.PathInfo(file.parent_path(), folder); error != 0) return error;
  const uint32_t user = files.EffectiveUser();
  if ((folder.mode & S_ISVTX) != 0 && user != 0 && info.owner != user && folder.owner != user) return EPERM;
  return 0;
}

// Whether the old file (or a name that is not a file) lets the save go on:
// a folder or anything else but a file would only fail at the rename, when
// the other file of the pair may already have been replaced. A file that
// may not be written is refused too: the rename would replace it all the
// same, where the old program could not open it for writing.
int CheckOld(FileSystem& files, const fs::path& path, FileInfo& info) {
  if (info.kind == FileKind::Folder) return EISDIR;
  if (info.kind != FileKind::Regular) return EINVAL;
  if (int error = files.CheckWritable(path); error != 0) return error;
  return CheckReplaceable(files, path, info);
}

// Finds where the file goes and what it replaces; the reason it may not
// be saved, or an empty string.
std::string Resolve(FileSystem& files, const fs::path& folder, Target& target) {
  const fs::path named = folder / target.save->name;
  target.path = named;
  FileInfo info;
  if (int error = files.LinkInfo(named, info); error != 0 && error != ENOENT)
    return Reason(error);
  else if (error == 0 && info.kind == FileKind::Link && target.save->links == Links::DoNotFollow) {
    // The rename replaces the link itself; nothing of where it leads is
    // looked at or kept.
  } else if (error == 0) {
    if (info.kind == FileKind::Link) {
      if (int linkError = files.RealPath(named, target.path); linkError != 0) {
        std::string to;
        if (linkError == ENOENT && files.ReadLink(named, to) == 0)
          return "it is a link to " + to + ", which does not exist";
        return Reason(linkError);
      }
      if (int pathError = files.PathInfo(target.path, info); pathError != 0) return Reason(pathError);
    }
    target.exists = true;
    target.old = info;
    if (int oldError = CheckOld(files, target.path, target.old); oldError != 0) return Reason(oldError);
  }
  if (!target.exists && !target.save->replaces.empty()) {
    const fs::path other = folder / target.save->replaces;
    FileInfo otherInfo;
    if (files.PathInfo(other, otherInfo) == 0) {
      if (int error = CheckOld(files, other, otherInfo); error != 0) return Reason(error);
      target.replacing = true;
      target.replaced = other;
      target.old = otherInfo;
    }
  }
  return {};
}

// Creates a new temporary beside the target, writes the bytes whole with
// the old file's permissions and owner, and with Flush::ToDisk flushes
// them to disk. Returns 0 or the errno of the step that failed.
int WriteTemporary(FileSystem& files, Target& target, NameRandom& random, Flush flush) {
  const bool hasOld = target.exists || target.replacing;
  int fd = -1;
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    target.temporary = HiddenName(target.path, ".tmp", random);
    // A new file gets read and write for all, less the umask; one that
    // replaces another gets exactly its permissions below.
    error = files.Open(target.temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, hasOld ? 0600 : 0666, fd);
  }
  if (error != 0) return error;
  target.temporaryExists = true;

  if (hasOld) {
    // The owner first: a change of owner clears the set-id bits.
    FileInfo now;
    if (files.Info(fd, now) == 0 && (now.owner != target.old.owner || now.group != target.old.group)) {
      if (files.ChangeOwner(fd, target.old.owner, target.old.group) != 0)
        files.ChangeOwner(fd, KeepId, target.old.group);  // a user may give a file to a group of theirs
    }
    error = files.ChangeMode(fd, target.old.mode & 07777);
  }

  const std::span<const uint8_t> bytes = target.save->bytes;
  size_t done = 0;
  while (done < bytes.size() && error == 0) {
    size_t written = 0;
    error = files.Write(fd, bytes.data() + done, bytes.size() - done, written);
    // A write that takes nothing and reports nothing would loop for ever.
    if (error == 0 && written == 0) error = EIO;
    done += written;
  }
  if (error == 0 && flush == Flush::ToDisk) error = files.Fsync(fd);
  const int closeError = files.Close(fd);
  return error != 0 ? error : closeError;
}

// Keeps the old file under a hidden second name, so that it can be put
// back. Where the file system has no hard links, the old file is moved
// there instead (a crash then may leave it only under the hidden name).
int KeepOld(FileSystem& files, Target& target, NameRandom& random, bool& moved) {
  moved = false;
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    target.backup = HiddenName(target.path, ".old", random);
    error = files.Link(target.path, target.backup);
  }
  if (error != 0) {
    // The same name can be taken again; any other failure is one of links.
    if (error == EEXIST) return error;
    target.backup = HiddenName(target.path, ".old", random);
    if (int moveError = files.Rename(target.path, target.backup); moveError != 0) return moveError;
    moved = true;
  }
  target.backupExists = true;
  return 0;
}

void FlushFolder(FileSystem& files, const fs::path& folder) {
  int fd = -1;
  if (files.Open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, fd) == 0) {
    files.Fsync(fd);
    files.Close(fd);
  }
}

bool SameFile(FileSystem& files, const fs::path& a, const fs::path& b) {
  FileInfo first, second;
  return files.PathInfo(a, first) == 0 && files.PathInfo(b, second) == 0 && first.device == second.device &&
         first.inode == second.inode;
}

// Takes away the temporaries left and names the file that failed.
platform::Result<void, FileError> Failed(FileSystem& files, std::span<Target> targets, const Target& target,
                                         const std::string& reason) {
  for (Target& each : targets) {
    if (each.temporaryExists) files.Unlink(each.temporary);
    each.temporaryExists = false;
  }
  return platform::Fail(FileError{target.save->name, reason, false});
}

// Another spelling of a name gives way to the new file, unless the file
// system takes both spellings for the same file.
void GiveWay(FileSystem& files, const Target& target) {
  if (target.replacing && !SameFile(files, target.replaced, target.path)) files.Unlink(target.replaced);
}

}  // namespace

platform::Result<void, FileError> SaveFile(FileSystem& files, const fs::path& folder, const FileToSave& file,
                                           Flush flush) {
  Target target;
  target.save = &file;
  NameRandom random;
  const std::span<Target> targets(&target, 1);
  if (std::string reason = Resolve(files, folder, target); !reason.empty())
    return Failed(files, targets, target, reason);
  if (int error = WriteTemporary(files, target, random, flush); error != 0)
    return Failed(files, targets, target, Reason(error));
  if (int error = files.Rename(target.temporary, target.path); error != 0)
    return Failed(files, targets, target, Reason(error));
  target.temporaryExists = false;
  GiveWay(files, target);
  if (flush == Flush::ToDisk) FlushFolder(files, target.path.parent_path());
  return {};
}

platform::Result<void, FileError> SaveFilePair(FileSystem& files, const fs::path& folder, const FileToSave& first,
                                               const FileToSave& second) {
  Target targets[2];
  targets[0].save = &first;
  targets[1].save = &second;
  NameRandom random;
  const auto failWith = [&](const Target& target, const std::string& reason) {
    return Failed(files, targets, target, reason);
  };

  for (Target& target : targets)
    if (std::string reason = Resolve(files, folder, target); !reason.empty()) return failWith(target, reason);
  for (Target& target : targets)
    if (int error = WriteTemporary(files, target, random, Flush::ToDisk); error != 0)
      return failWith(target, Reason(error));

  // The renames. Until the second has succeeded, the first old file keeps
  // a hidden second name to be put back by.
  Target& one = targets[0];
  Target& two = targets[1];
  bool moved = false;
  if (one.exists)
    if (int error = KeepOld(files, one, random, moved); error != 0) return failWith(one, Reason(error));
  if (int error = files.Rename(one.temporary, one.path); error != 0) {
    if (moved)
      files.Rename(one.backup, one.path);
    else if (one.backupExists)
      files.Unlink(one.backup);
    return failWith(one, Reason(error));
  }
  one.temporaryExists = false;
  if (int error = files.Rename(two.temporary, two.path); error != 0) {
    // The new first file goes: the old one comes back in one step, or the
    // name that was not there before is taken away again.
    const int undo = one.backupExists ? files.Rename(one.backup, one.path) : files.Unlink(one.path);
    std::string reason = Reason(error);
    if (undo != 0)
      reason += "; and " + one.save->name + " could not be put back (" + Reason(undo) + "), it holds the new level";
    return failWith(two, reason);
  }
  two.temporaryExists = false;
  if (one.backupExists) files.Unlink(one.backup);
  for (const Target& target : targets) GiveWay(files, target);

  // Both files are whole on disk; flushing their folders makes the new
  // names last through a power cut. A file system that cannot flush a
  // folder still holds a good pair, so it is not told.
  FlushFolder(files, one.path.parent_path());
  if (two.path.parent_path() != one.path.parent_path()) FlushFolder(files, two.path.parent_path());
  return {};
}

}  // namespace services
