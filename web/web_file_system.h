// The level folder of the page: the browser's memory file system, mounted
// over the page's IndexedDB storage. A save or a removal there is written
// back to the storage before the call returns, so a level saved is still
// there when the page is opened again.
#pragma once

#include <filesystem>
#include <string>

#include "services/file_system.h"

namespace web {

// Mounts the storage at `folder` and fills it from what the storage keeps;
// false (with the reason) when the storage cannot be reached, and the
// folder then lives in memory only.
bool MountLevelFolder(const std::string& folder, std::string& reason);

class WebFileSystem : public services::PosixFileSystem {
 public:
  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int Unlink(const std::filesystem::path& path) override;
};

// Writes the level folder back to the page's storage now.
void KeepLevelFolder();

}  // namespace web
