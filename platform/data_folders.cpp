#include "platform/data_folders.h"

#include <system_error>

namespace platform {

std::vector<std::filesystem::path> DataFoldersBeside(const std::filesystem::path& executable) {
  std::filesystem::path dir = executable.parent_path();
  return {dir / "data", (dir / ".." / "share" / "mbkedit").lexically_normal()};
}

std::vector<std::filesystem::path> DataFoldersOfExecutable() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  return DataFoldersBeside(exe);
}

}  // namespace platform
