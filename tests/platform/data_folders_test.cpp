#include "platform/data_folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "services/file_system.h"

namespace platform {
namespace {

TEST(DataFolders, BuildTreeFirstThenInstalledShare) {
  auto folders = DataFoldersBeside("/opt/mbk/bin/mbkedit");
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0], std::filesystem::path("/opt/mbk/bin/data"));
  EXPECT_EQ(folders[1], std::filesystem::path("/opt/mbk/share/mbkedit"));
}

TEST(DataFolders, OfTheRunningProgramSitBesideIt) {
  char buffer[4096];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  ASSERT_GT(n, 0);
  std::filesystem::path exe(std::string(buffer, static_cast<size_t>(n)));
  services::PosixFileSystem files;
  auto folders = services::DataFoldersOfExecutable(files);
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0], exe.parent_path() / "data");
}

}  // namespace
}  // namespace platform
