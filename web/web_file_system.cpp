#include "web/web_file_system.h"

#include <emscripten.h>

namespace web {

namespace {

// clang-format off
// The page is told when the storage has the folder as it is now (or could
// not take it), so that its list of levels follows.
EM_ASYNC_JS(void, mbk_sync_storage, (), {
  const error = await new Promise(resolve => FS.syncfs(false, resolve));
  if (Module.mbkStored) Module.mbkStored(error ? String(error) : "");
});

// clang-format on

}  // namespace

void KeepLevelFolder() { mbk_sync_storage(); }

// A save ends with the renames of its two temporaries: each one is kept at
// once, so the storage never holds a temporary in place of a level for
// longer than the save takes. A failed call changed nothing to keep.
int WebFileSystem::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  const int error = PosixFileSystem::Rename(from, to);
  if (error == 0) KeepLevelFolder();
  return error;
}

int WebFileSystem::Unlink(const std::filesystem::path& path) {
  const int error = PosixFileSystem::Unlink(path);
  if (error == 0) KeepLevelFolder();
  return error;
}

}  // namespace web
