#include "editor/level_listing.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "level/names.h"
#include "platform/console.h"

namespace editor {

namespace {

constexpr int SlotWidth = 16;

std::string Folded(const std::string& s) {
  std::string folded(s.size(), ' ');
  std::transform(s.begin(), s.end(), folded.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return folded;
}

// The level files among the names: those the load reaches (see
// level_names.h), with a regular file behind them. A name that vanished
// since the listing, or whose information cannot be had, is left out.
std::vector<std::string> LevelFiles(services::FileSystem& files, const std::filesystem::path& folder,
                                    const std::vector<std::string>& names) {
  std::vector<std::string> levels;
  for (const std::string& name : level::LoadableLevelFiles(names)) {
    services::FileInfo info;
    if (files.PathInfo(folder / name, info) == 0 && info.kind == services::FileKind::Regular) levels.push_back(name);
  }
  return levels;
}

}  // namespace

void ListLevelFiles(platform::Machine& machine, services::FileSystem& files, const std::filesystem::path& folder) {
  using platform::LineEnd;
  const auto listed = services::ListFolder(files, folder);
  if (machine.text.cursorColumn != 0) platform::NewLine(machine);
  if (!listed) {
    platform::PrintText(machine, "Cannot read the folder " + folder.string() + ": " + listed.error().reason,
                        LineEnd::Yes);
    return;
  }
  std::vector<std::string> names = LevelFiles(files, folder, *listed);
  if (names.empty()) {
    platform::PrintText(machine, "No level files here.", LineEnd::Yes);
    return;
  }
  // Case does not split the listing in two; equal names apart from case
  // keep a fixed order.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    std::string fa = Folded(a), fb = Folded(b);
    return fa != fb ? fa < fb : a < b;
  });
  const int columns = platform::CursorColumns(machine);
  for (const auto& name : names) {
    // A name that does not fit in what is left of the row starts a new one;
    // a long name takes as many slots as it needs.
    int column = machine.text.cursorColumn;
    if (column > 0 && column + static_cast<int>(name.size()) >= columns) platform::NewLine(machine);
    platform::PrintText(machine, name, LineEnd::No);
    column = machine.text.cursorColumn;
    if (column == 0) continue;
    int next = (column / SlotWidth + 1) * SlotWidth;
    if (next >= columns) {
      platform::NewLine(machine);
    } else {
      platform::PrintText(machine, std::string(static_cast<size_t>(next - column), ' '), LineEnd::No);
    }
  }
  if (machine.text.cursorColumn != 0) platform::NewLine(machine);
}

}  // namespace editor
