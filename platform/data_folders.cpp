/*
 * Derives both folders from the executable's path alone; nothing checks that either one exists.
 */
#include "platform/data_folders.h"

namespace platform {

std::vector<std::filesystem::path> DataFoldersBeside(const std::filesystem::path& executable) {
  std::filesystem::path dir = executable.parent_path();
  return {dir / "data", (dir / ".." / "share" / "mbkedit").lexically_normal()};
}

}  // namespace platform
