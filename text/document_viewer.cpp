#include "text/document_viewer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/console.h"

namespace text {

namespace {

using platform::TextColumns;
using platform::TextRows;

constexpr int PageRows = TextRows - 1;  // the last row is the status line
constexpr int TabWidth = 8;

// Splits into screen lines: tabs expanded, carriage returns dropped, every
// line cut at the screen width.
std::vector<std::string> ScreenLines(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (uint8_t byte : bytes) {
    const char c = static_cast<char>(byte);
    open = true;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
    } else if (c == '\r') {
      continue;
    } else if (c == '\t') {
      do line.push_back(' ');
      while (line.size() % TabWidth != 0);
    } else {
      line.push_back(c);
    }
  }
  if (open) lines.push_back(line);
  for (auto& l : lines)
    if (l.size() > TextColumns) l.resize(TextColumns);
  return lines;
}

void WriteRow(platform::Machine& machine, int row, const std::string& text) {
  for (int c = 0; c < TextColumns; ++c) {
    uint8_t character = c < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[c]) : ' ';
    machine.text.At(row, c) = platform::TextCell{character, platform::DefaultAttribute};
  }
}

void ShowPage(platform::Machine& machine, const std::string& name, const std::vector<std::string>& lines, int top) {
  int count = static_cast<int>(lines.size());
  for (int r = 0; r < PageRows; ++r) WriteRow(machine, r, top + r < count ? lines[top + r] : std::string());
  std::string position = count == 0
                             ? "empty"
                             : "lines " + std::to_string(top + 1) + "-" +
                                   std::to_string(std::min(top + PageRows, count)) + " of " + std::to_string(count);
  // The keys always show; the name gives way when the row is too short.
  std::string keys = "Esc: back";
  const std::string allKeys = "Arrows PgUp PgDn Home End  Esc: back";
  size_t fixed = position.size() + 2 + 2;
  if (name.size() + fixed + allKeys.size() <= TextColumns) keys = allKeys;
  std::string shownName = name.substr(0, TextColumns - std::min<size_t>(TextColumns, fixed + keys.size()));
  std::string status = shownName + "  " + position;
  status += std::string(TextColumns - std::min<size_t>(TextColumns, status.size() + keys.size()), ' ') + keys;
  WriteRow(machine, TextRows - 1, status);
}

void ViewLines(platform::Machine& machine, const std::string& name, const std::vector<std::string>& lines) {
  namespace scan = platform::scan;
  int lastTop = std::max(0, static_cast<int>(lines.size()) - PageRows);
  int top = 0;
  bool cursorWasVisible = machine.text.cursorVisible;
  machine.text.cursorVisible = false;
  for (;;) {
    ShowPage(machine, name, lines, top);
    const platform::KeyPress key = platform::ReadKeyWait(machine);
    if (key.Is('\x1b') || key.Is('q') || key.Is('Q')) break;
    if (!key.Extended()) continue;
    switch (key.scanCode) {
      case scan::Up:
        top -= 1;
        break;
      case scan::Down:
        top += 1;
        break;
      case scan::PageUp:
        top -= PageRows;
        break;
      case scan::PageDown:
        top += PageRows;
        break;
      case scan::Home:
        top = 0;
        break;
      case scan::End:
        top = lastTop;
        break;
      default:
        break;
    }
    top = std::clamp(top, 0, lastTop);
  }
  machine.text.Clear();
  machine.text.cursorVisible = cursorWasVisible;
}

}  // namespace

void ViewDocument(platform::Machine& machine, services::FileSystem& files, const std::filesystem::path& document) {
  const std::string name = document.filename().string();
  // Read through the file layer: a pipe or a device of that name is refused
  // at once instead of blocking the open or reading without end. One byte
  // past the limit tells a document that is too long, in words that fit the
  // row.
  auto read = services::ReadWholeFile(files, document, DocumentLimit + 1, services::Excess::Ignore);
  std::string reason;
  if (!read)
    reason = read.error().reason;
  else if (read->size() > DocumentLimit)
    reason = "it is longer than " + std::to_string(DocumentLimit) + " bytes";
  if (!reason.empty()) {
    platform::PrintText(machine, "Cannot open " + name + ": " + reason, platform::LineEnd::Yes);
    platform::PrintText(machine, "Press any key", platform::LineEnd::No);
    platform::ReadKeyWait(machine);
    platform::NewLine(machine);
    return;
  }
  ViewLines(machine, name, ScreenLines(*read));
}

}  // namespace text
