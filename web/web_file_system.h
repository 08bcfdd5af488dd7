// The level folder of the page: the browser's memory file system, mounted
// over the page's IndexedDB storage and filled from it by the page before
// the program starts. A save or a removal there is written back to the
// storage before the call returns, so a level saved is still there when
// the page is opened again.
#pragma once

#include <filesystem>

#include "services/file_system.h"

namespace web {

class WebFileSystem : public services::PosixFileSystem {
 public:
  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int Unlink(const std::filesystem::path& path) override;
};

// Writes the level folder back to the page's storage now.
void KeepLevelFolder();

}  // namespace web
