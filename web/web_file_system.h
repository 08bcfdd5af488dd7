// The level folder of the page: the browser's memory file system, which the
// page fills from its IndexedDB storage once the first frame is drawn. A
// call on the folder waits until it is filled; a rename (the last steps of
// a save) or a removal there is first written to the storage, as the
// change of those names alone, and is refused with the storage's reason
// (a full storage is a full disk) when the storage does not take it.
#pragma once

#include <filesystem>

#include "services/file_system.h"

namespace web {

class WebFileSystem : public services::PosixFileSystem {
 public:
  int Open(const std::filesystem::path& path, int flags, uint32_t mode, int& fd) override;
  // Memory has nothing to flush: a file lasts once its rename is stored.
  int Fsync(int fd) override;
  int PathInfo(const std::filesystem::path& path, services::FileInfo& info) override;
  int LinkInfo(const std::filesystem::path& path, services::FileInfo& info) override;
  // No second names: a save keeps the old file by a rename, which is stored.
  int Link(const std::filesystem::path& existing, const std::filesystem::path& name) override;
  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int Unlink(const std::filesystem::path& path) override;
  int List(const std::filesystem::path& folder, std::vector<std::string>& names) override;
};

}  // namespace web
