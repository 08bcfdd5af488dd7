#include "web/web_file_system.h"

#include <emscripten.h>

#include <cctype>
#include <cerrno>
#include <string>

namespace web {

namespace {

constexpr const char* LevelFolder = "/levels";

// clang-format off
EM_JS(int, mbk_folder_filled, (), {
  return Module.mbkFolderFilled ? 1 : 0;
});

// The page says when the folder is filled, and whether it is slow.
EM_ASYNC_JS(void, mbk_wait_for_folder, (), {
  if (Module.mbkWaitForFolder) await Module.mbkWaitForFolder();
});

// 0, or what the storage said: 1 full, 2 keeps nothing, 3 failed otherwise.
EM_ASYNC_JS(int, mbk_store_rename, (const char* from, const char* to), {
  return Module.mbkStorage ? await Module.mbkStorage.rename(UTF8ToString(from), UTF8ToString(to)) : 0;
});

EM_ASYNC_JS(int, mbk_store_remove, (const char* path), {
  return Module.mbkStorage ? await Module.mbkStorage.remove(UTF8ToString(path)) : 0;
});

// clang-format on

int ErrorOfStorage(int told) {
  switch (told) {
    case 0:
      return 0;
    case 1:
      return ENOSPC;
    case 2:
      return EACCES;
    default:
      return EIO;
  }
}

// The path as the storage names it, or empty when it is not a file of the
// level folder (the data files, the folder itself). The program names
// files of the folder "/levels/NAME", or "NAME" in it as the current folder.
std::string StoredName(const std::filesystem::path& path) {
  const std::string& given = path.native();
  const std::string whole = path.is_relative() ? std::string(LevelFolder) + "/" + given : given;
  const size_t prefix = std::char_traits<char>::length(LevelFolder) + 1;
  if (whole.size() <= prefix || whole.compare(0, prefix, std::string(LevelFolder) + "/") != 0) return {};
  const std::string name = whole.substr(prefix);
  if (name.find('/') != std::string::npos || name == "." || name == "..") return {};
  return whole;
}

// Whether the path may be something the filling brings: the folder itself,
// or a level file of it (the folder holds nothing else: the page adds only
// .lvl and .cre files) or a save's hidden file. A data file looked for in
// the folder first (MAIN.PAL) is not there either way, and the start that
// looks for it does not wait.
bool InFolder(const std::filesystem::path& path) {
  const std::string& given = path.native();
  if (given == LevelFolder || given == "." || given == std::string(LevelFolder) + "/") return true;
  const std::string stored = StoredName(path);
  if (stored.empty()) return false;
  const std::string name = std::filesystem::path(stored).filename().native();
  std::string extension = name.size() > 4 ? name.substr(name.size() - 4) : "";
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name[0] == '.' || extension == ".lvl" || extension == ".cre";
}

// A call on the folder before the page has filled it would see it empty.
void WaitForFolder(const std::filesystem::path& path) {
  if (InFolder(path) && !mbk_folder_filled()) mbk_wait_for_folder();
}

}  // namespace

int WebFileSystem::Open(const std::filesystem::path& path, int flags, uint32_t mode, int& fd) {
  WaitForFolder(path);
  return PosixFileSystem::Open(path, flags, mode, fd);
}

int WebFileSystem::Fsync(int) { return 0; }

int WebFileSystem::PathInfo(const std::filesystem::path& path, services::FileInfo& info) {
  WaitForFolder(path);
  return PosixFileSystem::PathInfo(path, info);
}

int WebFileSystem::LinkInfo(const std::filesystem::path& path, services::FileInfo& info) {
  WaitForFolder(path);
  return PosixFileSystem::LinkInfo(path, info);
}

int WebFileSystem::Link(const std::filesystem::path&, const std::filesystem::path&) { return ENOTSUP; }

int WebFileSystem::List(const std::filesystem::path& folder, std::vector<std::string>& names) {
  WaitForFolder(folder);
  return PosixFileSystem::List(folder, names);
}

// The storage first: a rename it did not take did not happen at all, as a
// rename refused by a full disk.
int WebFileSystem::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  WaitForFolder(from);
  const std::string stored = StoredName(from), storedTo = StoredName(to);
  if (!stored.empty() && !storedTo.empty()) {
    services::FileInfo info;
    // A rename the memory would refuse is refused by it, and stores nothing.
    if (PosixFileSystem::LinkInfo(from, info) == 0 && info.kind == services::FileKind::Regular)
      if (const int error = ErrorOfStorage(mbk_store_rename(stored.c_str(), storedTo.c_str())); error != 0)
        return error;
  }
  return PosixFileSystem::Rename(from, to);
}

int WebFileSystem::Unlink(const std::filesystem::path& path) {
  WaitForFolder(path);
  if (const std::string stored = StoredName(path); !stored.empty())
    if (const int error = ErrorOfStorage(mbk_store_remove(stored.c_str())); error != 0) return error;
  return PosixFileSystem::Unlink(path);
}

}  // namespace web
