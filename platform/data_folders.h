// Where the read-only data files live beside the program: data/ next to
// the executable in the build tree, share/mbkedit when installed. Only the
// path arithmetic: the file layer reads where the running program is.
#pragma once

#include <filesystem>
#include <vector>

namespace platform {

// The data folders that belong to the executable at `executable`, in the
// order they are searched.
std::vector<std::filesystem::path> DataFoldersBeside(const std::filesystem::path& executable);

}  // namespace platform
