#include "platform/console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/builtin_font.h"

namespace platform {

namespace {

constexpr uint8_t GraphicsTextColour = 15;
constexpr uint8_t GraphicsTextBackground = 0;
constexpr int CellSize = 8;

int Columns(const Machine& machine) { return machine.mode == VideoMode::Graphics ? GraphicsTextColumns : TextColumns; }

// One character cell at (row, column), 0-based. On the graphics screen the
// cell is cleared to the background first, as the BIOS teletype did.
void PutCell(Machine& machine, int row, int column, uint8_t character) {
  if (machine.mode != VideoMode::Graphics) {
    machine.text.At(row, column) = TextCell{character, DefaultAttribute};
    return;
  }
  const auto& font = BuiltinFont();
  for (int y = 0; y < CellSize; ++y) {
    uint8_t bits = font[character * CellSize + y];
    size_t offset = static_cast<size_t>((row * CellSize + y) * ScreenWidth + column * CellSize);
    for (int x = 0; x < CellSize; ++x)
      machine.display[offset + x] = (bits & (0x80 >> x)) ? GraphicsTextColour : GraphicsTextBackground;
  }
}

// The graphics screen has no cursor of its own: while a line is typed
// there, an underline marks where the next character goes, drawn over the
// cell and taken away again with what it covered.
class GraphicsCursor {
 public:
  explicit GraphicsCursor(Machine& machine) : machine_(machine) {}
  ~GraphicsCursor() { Hide(); }
  GraphicsCursor(const GraphicsCursor&) = delete;
  GraphicsCursor& operator=(const GraphicsCursor&) = delete;

  void Show() {
    if (machine_.mode != VideoMode::Graphics || shown_) return;
    row_ = machine_.text.cursorRow;
    column_ = machine_.text.cursorColumn;
    const uint8_t* glyph = &BuiltinFont()[static_cast<uint8_t>('_') * CellSize];
    for (int y = 0; y < CellSize; ++y)
      for (int x = 0; x < CellSize; ++x) {
        uint8_t& pixel = machine_.display[Offset(y, x)];
        under_[y * CellSize + x] = pixel;
        if (glyph[y] & (0x80 >> x)) pixel = GraphicsTextColour;
      }
    shown_ = true;
  }

  void Hide() {
    if (!shown_) return;
    for (int y = 0; y < CellSize; ++y)
      for (int x = 0; x < CellSize; ++x) machine_.display[Offset(y, x)] = under_[y * CellSize + x];
    shown_ = false;
  }

 private:
  size_t Offset(int y, int x) const {
    return static_cast<size_t>((row_ * CellSize + y) * ScreenWidth + column_ * CellSize + x);
  }
  Machine& machine_;
  bool shown_ = false;
  int row_ = 0, column_ = 0;
  std::array<uint8_t, CellSize * CellSize> under_{};
};

void ScrollUp(Machine& machine) {
  if (machine.mode != VideoMode::Graphics) {
    machine.text.ScrollUp();
    return;
  }
  constexpr int rowBytes = ScreenWidth * CellSize;
  auto visibleEnd = machine.display.begin() + VisibleBytes;
  std::copy(machine.display.begin() + rowBytes, visibleEnd, machine.display.begin());
  std::fill(visibleEnd - rowBytes, visibleEnd, GraphicsTextBackground);
}

void NewLine(Machine& machine) {
  auto& text = machine.text;
  text.cursorColumn = 0;
  if (++text.cursorRow >= TextRows) {
    ScrollUp(machine);
    text.cursorRow = TextRows - 1;
  }
}

// Keeps the cursor on the screen of the current mode, whatever left it.
void KeepCursorOnScreen(Machine& machine) {
  auto& text = machine.text;
  text.cursorRow = std::clamp(text.cursorRow, 0, TextRows - 1);
  text.cursorColumn = std::max(text.cursorColumn, 0);
  if (text.cursorColumn >= Columns(machine)) NewLine(machine);
}

// The teletype: every byte is a glyph, and writing the last column of a
// row moves the cursor to the next row at once.
void PutCharacter(Machine& machine, uint8_t character) {
  PutCell(machine, machine.text.cursorRow, machine.text.cursorColumn, character);
  if (++machine.text.cursorColumn >= Columns(machine)) NewLine(machine);
}

std::string KeyText(uint16_t word) {
  auto character = static_cast<char>(word & 0xFF);
  auto scanCode = static_cast<char>(word >> 8);
  // 0xE0 is what the extra cursor block of an enhanced keyboard puts in the
  // character byte; those keys count as extended keys.
  if (character != 0 && static_cast<uint8_t>(character) != 0xE0) return std::string(1, character);
  return std::string(1, '\0') + scanCode;
}

uint16_t WaitKeyWord(Machine& machine) {
  for (;;) {
    machine.Poll();
    if (auto word = machine.keyboard.Take()) return *word;
  }
}

void PutPixel(Machine& machine, int x, int y, uint8_t colour) {
  if (x < 0 || x >= ScreenWidth || y < 0 || y >= ScreenHeight) return;
  machine.display[static_cast<size_t>(y * ScreenWidth + x)] = colour;
}

void HorizontalRun(Machine& machine, int x1, int x2, int y, uint8_t colour) {
  if (y < 0 || y >= ScreenHeight) return;
  for (int x = std::max(x1, 0); x <= std::min(x2, ScreenWidth - 1); ++x) PutPixel(machine, x, y, colour);
}

void VerticalRun(Machine& machine, int x, int y1, int y2, uint8_t colour) {
  if (x < 0 || x >= ScreenWidth) return;
  for (int y = std::max(y1, 0); y <= std::min(y2, ScreenHeight - 1); ++y) PutPixel(machine, x, y, colour);
}

// ---- the document viewer ----

constexpr int PageRows = TextRows - 1;  // the last row is the status line
constexpr int TabWidth = 8;

struct ReadOutcome {
  std::string bytes;
  std::string error;  // empty when the document was read
};

ReadOutcome ReadWholeFile(const std::filesystem::path& path) {
  ReadOutcome outcome;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    outcome.error = std::strerror(errno);
    return outcome;
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    outcome.error = std::strerror(EISDIR);
    ::close(fd);
    return outcome;
  }
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      outcome.error = std::strerror(errno);
      break;
    }
    outcome.bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return outcome;
}

// Splits into screen lines: tabs expanded, carriage returns dropped, every
// line cut at the screen width.
std::vector<std::string> ScreenLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (char c : bytes) {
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

void WriteRow(Machine& machine, int row, const std::string& text) {
  for (int c = 0; c < TextColumns; ++c) {
    uint8_t character = c < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[c]) : ' ';
    machine.text.At(row, c) = TextCell{character, DefaultAttribute};
  }
}

void ShowPage(Machine& machine, const std::string& name, const std::vector<std::string>& lines, int top) {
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

void ViewLines(Machine& machine, const std::string& name, const std::vector<std::string>& lines) {
  int lastTop = std::max(0, static_cast<int>(lines.size()) - PageRows);
  int top = 0;
  bool cursorWasVisible = machine.text.cursorVisible;
  machine.text.cursorVisible = false;
  for (;;) {
    ShowPage(machine, name, lines, top);
    std::string key = ReadKeyWait(machine);
    if (key == "\x1b" || key == "q" || key == "Q") break;
    if (key.size() != 2) continue;
    switch (static_cast<uint8_t>(key[1])) {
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

void SetGraphicsMode(Machine& machine) { machine.SetMode(VideoMode::Graphics); }
void SetTextMode(Machine& machine) { machine.SetMode(VideoMode::Text); }

void PrintText(Machine& machine, const std::string& text, LineEnd lineEnd) {
  KeepCursorOnScreen(machine);
  for (char c : text) PutCharacter(machine, static_cast<uint8_t>(c));
  if (lineEnd == LineEnd::Yes) NewLine(machine);
}

void SetTextCursor(Machine& machine, int row, int column) {
  machine.text.cursorRow = std::clamp(row, 1, TextRows) - 1;
  machine.text.cursorColumn = std::clamp(column, 1, Columns(machine)) - 1;
}

std::string InputLine(Machine& machine, const std::string& prompt, QuestionMark question, size_t maxLength) {
  PrintText(machine, question == QuestionMark::Yes ? prompt + "? " : prompt, LineEnd::No);
  std::string line;
  GraphicsCursor cursor(machine);
  for (;;) {
    cursor.Show();
    uint16_t word = WaitKeyWord(machine);
    cursor.Hide();
    auto character = static_cast<uint8_t>(word & 0xFF);
    if (character == '\r') break;
    auto& text = machine.text;
    if (character == 0x1B) {
      for (; !line.empty() && text.cursorColumn > 0; line.pop_back()) {
        --text.cursorColumn;
        PutCell(machine, text.cursorRow, text.cursorColumn, ' ');
      }
      line.clear();
      break;
    }
    if (character == '\b') {
      if (line.empty() || text.cursorColumn == 0) continue;
      line.pop_back();
      --text.cursorColumn;
      PutCell(machine, text.cursorRow, text.cursorColumn, ' ');
    } else if (character >= 32 && character <= 126) {
      // The line stays on its row, with the last column left for the cursor.
      if (text.cursorColumn >= Columns(machine) - 1 || line.size() >= maxLength) {
        machine.Bell();
        continue;
      }
      line.push_back(static_cast<char>(character));
      PutCharacter(machine, character);
    }
    // Tab and the extended keys do nothing here.
  }
  NewLine(machine);
  return line;
}

int16_t InputNumber(Machine& machine, const std::string& prompt, QuestionMark question) {
  for (;;) {
    int16_t value = 0;
    if (ParseInt16(InputLine(machine, prompt, question), value)) return value;
    PrintText(machine, "Type a whole number, -32768 to 32767.", LineEnd::Yes);
  }
}

bool ParseInt16(const std::string& line, int16_t& value) {
  size_t i = 0;
  auto blank = [&](size_t at) { return at < line.size() && line[at] == ' '; };
  while (blank(i)) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  size_t firstDigit = i;
  int32_t magnitude = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
    magnitude = magnitude * 10 + (line[i++] - '0');
    if (magnitude > 32768) return false;
  }
  if (i == firstDigit) return false;
  while (blank(i)) ++i;
  if (i != line.size()) return false;
  int32_t result = negative ? -magnitude : magnitude;
  if (result > 32767) return false;
  value = static_cast<int16_t>(result);
  return true;
}

std::string ReadKeyNoWait(Machine& machine) {
  machine.Poll();
  auto word = machine.keyboard.Take();
  return word ? KeyText(*word) : std::string();
}

std::string ReadKeyWait(Machine& machine) { return KeyText(WaitKeyWord(machine)); }

void WaitKeyPress(Machine& machine) {
  const uint32_t before = machine.keyboard.keyDowns;
  do machine.Poll();
  while (machine.keyboard.keyDowns == before);
}

void Beep(Machine& machine) { machine.Bell(); }

void DrawBoxOutline(Machine& machine, int x1, int y1, int x2, int y2, int colour) {
  auto c = static_cast<uint8_t>(colour);
  int left = std::min(x1, x2), right = std::max(x1, x2);
  int top = std::min(y1, y2), bottom = std::max(y1, y2);
  HorizontalRun(machine, left, right, top, c);
  HorizontalRun(machine, left, right, bottom, c);
  VerticalRun(machine, left, top, bottom, c);
  VerticalRun(machine, right, top, bottom, c);
}

void DrawLine(Machine& machine, int x1, int y1, int x2, int y2, int colour) {
  auto c = static_cast<uint8_t>(colour);
  // 64-bit arithmetic: the differences of two ints may not fit in an int.
  int64_t x = x1, y = y1;
  const int64_t dx = std::abs(static_cast<int64_t>(x2) - x1), sx = x1 < x2 ? 1 : -1;
  const int64_t dy = -std::abs(static_cast<int64_t>(y2) - y1), sy = y1 < y2 ? 1 : -1;
  int64_t error = dx + dy;
  for (;;) {
    if (x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight)
      PutPixel(machine, static_cast<int>(x), static_cast<int>(y), c);
    if (x == x2 && y == y2) break;
    int64_t twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
}

void EndProgram(int status) { throw ProgramExit{status}; }

void ListLevelFiles(Machine& machine) {
  constexpr int SlotWidth = 16;
  std::error_code ec;
  std::vector<std::string> names;
  std::filesystem::directory_iterator it(machine.workFolder, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code typeError;
    if (it->path().extension() == ".lvl" && it->is_regular_file(typeError))
      names.push_back(it->path().filename().string());
  }
  if (machine.text.cursorColumn != 0) NewLine(machine);
  if (ec) {
    PrintText(machine, "Cannot read the folder " + machine.workFolder.string() + ": " + ec.message(), LineEnd::Yes);
    return;
  }
  if (names.empty()) {
    PrintText(machine, "No level files here.", LineEnd::Yes);
    return;
  }
  // Case does not split the listing in two; equal names apart from case
  // keep a fixed order.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
    auto fold = [&](const std::string& s) {
      std::string f(s.size(), ' ');
      std::transform(s.begin(), s.end(), f.begin(), lower);
      return f;
    };
    std::string fa = fold(a), fb = fold(b);
    return fa != fb ? fa < fb : a < b;
  });
  const int columns = Columns(machine);
  for (const auto& name : names) {
    // A name that does not fit in what is left of the row starts a new one;
    // a long name takes as many slots as it needs.
    int column = machine.text.cursorColumn;
    if (column > 0 && column + static_cast<int>(name.size()) >= columns) NewLine(machine);
    PrintText(machine, name, LineEnd::No);
    column = machine.text.cursorColumn;
    if (column == 0) continue;
    int next = (column / SlotWidth + 1) * SlotWidth;
    if (next >= columns) {
      NewLine(machine);
    } else {
      PrintText(machine, std::string(static_cast<size_t>(next - column), ' '), LineEnd::No);
    }
  }
  if (machine.text.cursorColumn != 0) NewLine(machine);
}

void ViewDocument(Machine& machine, const std::filesystem::path& document) {
  std::string name = document.filename().string();
  ReadOutcome read = ReadWholeFile(document);
  if (!read.error.empty()) {
    PrintText(machine, "Cannot open " + name + ": " + read.error, LineEnd::Yes);
    PrintText(machine, "Press any key", LineEnd::No);
    ReadKeyWait(machine);
    NewLine(machine);
    return;
  }
  ViewLines(machine, name, ScreenLines(read.bytes));
}

}  // namespace platform
