/*
 * Probes candidate paths through the file layer, where a result of 0 means success, and keeps no
 * state between calls.
 */
#include "services/data_lookup.h"

#include "platform/data_folders.h"

namespace services {

std::filesystem::path FindDataFile(FileSystem& files, const platform::Machine& machine, const std::string& name) {
  FileInfo info;
  const std::filesystem::path here = platform::InWorkFolder(machine, name);
  if (files.PathInfo(here, info) == 0) return here;
  for (const std::filesystem::path& folder : machine.dataFolders) {
    // An absolute name replaces the folder in this join.
    const std::filesystem::path there = folder / name;
    if (files.PathInfo(there, info) == 0) return there;
  }
  return here;
}

std::vector<std::filesystem::path> DataFoldersOfExecutable(FileSystem& files) {
  std::string executable;
  // An empty target counts as failure too, so DataFoldersBeside always gets a non-empty path.
  if (files.ReadLink("/proc/self/exe", executable) != 0 || executable.empty()) return {};
  return platform::DataFoldersBeside(executable);
}

}  // namespace services
