// Where the program's read-only data files are: the machine's current
// folder first, then its data folders (those beside the program). Over the
// file layer, apart from it, since it knows the machine.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "services/file_system.h"

namespace services {

// A read-only data file: in the machine's current folder first, then in
// each of its data folders. The path in the current folder when the file
// is found nowhere, so that the read names it there.
std::filesystem::path FindDataFile(FileSystem& files, const platform::Machine& machine, const std::string& name);

// The data folders that belong to the running program (platform's
// DataFoldersBeside of /proc/self/exe); none when its place cannot be read.
std::vector<std::filesystem::path> DataFoldersOfExecutable(FileSystem& files);

}  // namespace services
