/*
 * Checks that an executable's path gives two data folders in a fixed order, bin/data before the
 * prefix's share folder.
 */
#include "platform/data_folders.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(DataFolders, BuildTreeFirstThenInstalledShare) {
  auto folders = DataFoldersBeside("/opt/mbk/bin/mbkedit");
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0], std::filesystem::path("/opt/mbk/bin/data"));
  EXPECT_EQ(folders[1], std::filesystem::path("/opt/mbk/share/mbkedit"));
}

}  // namespace
}  // namespace platform
