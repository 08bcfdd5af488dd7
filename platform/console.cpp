#include "platform/console.h"

#include <algorithm>
#include <array>

#include "platform/builtin_font.h"

namespace platform {

namespace {

constexpr uint8_t GraphicsTextColour = 15;
constexpr uint8_t GraphicsTextBackground = 0;
constexpr int CellSize = 8;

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

// Keeps the cursor on the screen of the current mode, whatever left it.
void KeepCursorOnScreen(Machine& machine) {
  auto& text = machine.text;
  text.cursorRow = std::clamp(text.cursorRow, 0, TextRows - 1);
  text.cursorColumn = std::max(text.cursorColumn, 0);
  if (text.cursorColumn >= CursorColumns(machine)) NewLine(machine);
}

// The teletype: every byte is a glyph, and writing the last column of a
// row moves the cursor to the next row at once.
void PutCharacter(Machine& machine, uint8_t character) {
  PutCell(machine, machine.text.cursorRow, machine.text.cursorColumn, character);
  if (++machine.text.cursorColumn >= CursorColumns(machine)) NewLine(machine);
}

KeyPress KeyOf(uint16_t word) {
  auto character = static_cast<char>(word & 0xFF);
  auto scanCode = static_cast<uint8_t>(word >> 8);
  // 0xE0 is what the extra cursor block of an enhanced keyboard puts in the
  // character byte; those keys count as extended keys.
  if (static_cast<uint8_t>(character) == 0xE0) character = 0;
  return KeyPress{character, scanCode};
}

}  // namespace

void SetGraphicsMode(Machine& machine) { machine.SetMode(VideoMode::Graphics); }
void SetTextMode(Machine& machine) { machine.SetMode(VideoMode::Text); }

void PrintText(Machine& machine, const std::string& text, LineEnd lineEnd) {
  KeepCursorOnScreen(machine);
  for (char c : text) PutCharacter(machine, static_cast<uint8_t>(c));
  if (lineEnd == LineEnd::Yes) NewLine(machine);
}

void NewLine(Machine& machine) {
  auto& text = machine.text;
  text.cursorColumn = 0;
  if (++text.cursorRow >= TextRows) {
    ScrollUp(machine);
    text.cursorRow = TextRows - 1;
  }
}

int CursorColumns(const Machine& machine) {
  return machine.mode == VideoMode::Graphics ? GraphicsTextColumns : TextColumns;
}

void SetTextCursor(Machine& machine, int row, int column) {
  machine.text.cursorRow = std::clamp(row, 1, TextRows) - 1;
  machine.text.cursorColumn = std::clamp(column, 1, CursorColumns(machine)) - 1;
}

std::string InputLine(Machine& machine, const std::string& prompt, QuestionMark question, size_t maxLength) {
  PrintText(machine, question == QuestionMark::Yes ? prompt + "? " : prompt, LineEnd::No);
  std::string line;
  GraphicsCursor cursor(machine);
  for (;;) {
    cursor.Show();
    const KeyPress key = ReadKeyWait(machine);
    cursor.Hide();
    if (key.Is('\r')) break;
    auto& text = machine.text;
    if (key.Is('\x1b')) {
      for (; !line.empty() && text.cursorColumn > 0; line.pop_back()) {
        --text.cursorColumn;
        PutCell(machine, text.cursorRow, text.cursorColumn, ' ');
      }
      line.clear();
      break;
    }
    const auto character = static_cast<uint8_t>(key.character);
    if (key.Is('\b')) {
      if (line.empty() || text.cursorColumn == 0) continue;
      line.pop_back();
      --text.cursorColumn;
      PutCell(machine, text.cursorRow, text.cursorColumn, ' ');
    } else if (character >= 32 && character <= 126) {
      // The line stays on its row, with the last column left for the cursor.
      if (text.cursorColumn >= CursorColumns(machine) - 1 || line.size() >= maxLength) {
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
    if (const auto number = ParseInt16(InputLine(machine, prompt, question))) return *number;
    PrintText(machine, "Type a whole number, -32768 to 32767.", LineEnd::Yes);
  }
}

std::optional<int16_t> ParseInt16(const std::string& line) {
  size_t i = 0;
  auto blank = [&](size_t at) { return at < line.size() && line[at] == ' '; };
  while (blank(i)) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  size_t firstDigit = i;
  int32_t magnitude = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
    magnitude = magnitude * 10 + (line[i++] - '0');
    if (magnitude > 32768) return std::nullopt;
  }
  if (i == firstDigit) return std::nullopt;
  while (blank(i)) ++i;
  if (i != line.size()) return std::nullopt;
  int32_t result = negative ? -magnitude : magnitude;
  if (result > 32767) return std::nullopt;
  return static_cast<int16_t>(result);
}

std::optional<KeyPress> ReadKeyNoWait(Machine& machine) {
  machine.Poll();
  auto word = machine.keyboard.Take();
  if (!word) return std::nullopt;
  return KeyOf(*word);
}

KeyPress ReadKeyWait(Machine& machine) {
  for (;;) {
    machine.Poll();
    if (auto word = machine.keyboard.Take()) {
      machine.mouse.DropUnread();
      return KeyOf(*word);
    }
  }
}

void WaitKeyPress(Machine& machine) {
  const uint32_t before = machine.keyboard.keyDowns;
  do machine.Poll();
  while (machine.keyboard.keyDowns == before);
  machine.mouse.DropUnread();
}

void Beep(Machine& machine) { machine.Bell(); }

void EndProgram(int status) { throw ProgramExit{status}; }

}  // namespace platform
