/*
 * Keeps a level's past as encoded differences in one byte buffer and moves the current level along
 * them. Commit compares the caller's level with current_, encodes what differs and lets Push
 * append it. Undo and Redo find a step by the length at its end or start, write one side of it
 * into current_ and copy that out to the caller. Buffer, cursor and step counts change together:
 * cursor_ sits on a step's edge, with undoSteps_ steps before it and redoSteps_ after. Encode
 * writes that state out, and Decode builds a History only once its checks have passed.
 */
#include "level/history.h"

#include <algorithm>
#include <array>
#include <optional>

namespace level {

namespace {

using platform::Error;
using platform::Fail;

// ---- bytes ----

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

uint16_t U16At(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

uint32_t U32At(std::span<const uint8_t> bytes, size_t at) {
  return U16At(bytes, at) | (uint32_t{U16At(bytes, at + 2)} << 16);
}

// A value of a cell or a creature field: one byte for 0..254, which is
// what every level holds, else 255 and the 16 bits.
constexpr uint8_t WideValue = 255;

// 255 goes the long way because it is the marker itself: 20 is written as 14, 255 as FF FF 00 and
// -1 as FF FF FF, in hex.
void PutValue(std::vector<uint8_t>& out, int16_t v) {
  if (v >= 0 && v < WideValue) {
    out.push_back(static_cast<uint8_t>(v));
  } else {
    out.push_back(WideValue);
    PutU16(out, static_cast<uint16_t>(v));
  }
}

// Reads from a span and says when it ran past its end.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool Failed() const { return failed_; }
  bool AtEnd() const { return at_ == bytes_.size(); }
  size_t Offset() const { return at_; }

  uint8_t U8() {
    if (!Has(1)) return 0;
    return bytes_[at_++];
  }
  uint16_t U16() {
    if (!Has(2)) return 0;
    const uint16_t v = U16At(bytes_, at_);
    at_ += 2;
    return v;
  }
  uint32_t U32() {
    if (!Has(4)) return 0;
    const uint32_t v = U32At(bytes_, at_);
    at_ += 4;
    return v;
  }
  int16_t Value() {
    const uint8_t first = U8();
    return first == WideValue ? static_cast<int16_t>(U16()) : first;
  }
  std::span<const uint8_t> Bytes(size_t n) {
    if (!Has(n)) return {};
    const auto piece = bytes_.subspan(at_, n);
    at_ += n;
    return piece;
  }

 private:
  // Failure sticks, and a failed read gives zero and moves nothing, so a caller can read several
  // fields and ask Failed() once after them. at_ never passes the end, so the subtraction cannot
  // wrap.
  bool Has(size_t n) {
    if (failed_ || bytes_.size() - at_ < n) failed_ = true;
    return !failed_;
  }
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
  bool failed_ = false;
};

// ---- one step ----

struct CellChange {
  uint16_t index;
  int16_t before, after;
};
struct RecordChange {
  uint8_t index;
  CreatureRecord before, after;
};
struct Changes {
  int16_t countBefore = 0, countAfter = 0;
  std::vector<CellChange> cells;
  std::vector<RecordChange> records;
};

// The frame of a step: its length before and after what it holds.
constexpr size_t FrameBytes = 4;

void PutRecord(std::vector<uint8_t>& out, const CreatureRecord& r) {
  out.push_back(r.inUse ? 1 : 0);
  PutValue(out, r.type);
  PutValue(out, r.column);
  PutValue(out, r.row);
}

// Writes the length, the two numbers of changes, both creature counts, the cells, the records and
// the length again. One cell going from 3 to 5 takes 13 bytes (2+2+1+1+1, then 2+1+1, then 2).
// With all 493 cells and 15 records changed and every value in the long form it is 4272, so the
// length fits 16 bits.
std::vector<uint8_t> EncodeStep(const Level& before, const Level& after) {
  std::vector<uint8_t> out(2, 0);  // the length, filled in below
  std::vector<uint16_t> cells;
  for (int i = 0; i < CellCount; ++i)
    if (before.field.cells()[i] != after.field.cells()[i]) cells.push_back(static_cast<uint16_t>(i));
  std::vector<uint8_t> records;
  for (int i = 1; i <= MaxCreatures; ++i)
    if (before.creatures.Record(i) != after.creatures.Record(i)) records.push_back(static_cast<uint8_t>(i));
  PutU16(out, static_cast<uint16_t>(cells.size()));
  out.push_back(static_cast<uint8_t>(records.size()));
  PutValue(out, before.creatures.count);
  PutValue(out, after.creatures.count);
  for (uint16_t i : cells) {
    PutU16(out, i);
    PutValue(out, before.field.cells()[i]);
    PutValue(out, after.field.cells()[i]);
  }
  for (uint8_t i : records) {
    out.push_back(i);
    PutRecord(out, before.creatures.Record(i));
    PutRecord(out, after.creatures.Record(i));
  }
  const auto length = static_cast<uint16_t>(out.size() + 2);
  out[0] = static_cast<uint8_t>(length);
  out[1] = static_cast<uint8_t>(length >> 8);
  PutU16(out, length);
  return out;
}

// A record is one the editor can hold: never filled (all zero), or a
// creature of a known type on the grid.
bool PlausibleRecord(const CreatureRecord& r) {
  if (r.type == 0 && r.column == 0 && r.row == 0) return !r.inUse;
  // inUse is not looked at here, so a record taken out of use may keep its old type and place.
  return IsCreatureType(r.type) && InGrid(r.column, r.row);
}

std::optional<CreatureRecord> ReadRecord(Reader& in) {
  const uint8_t inUse = in.U8();
  CreatureRecord r;
  r.inUse = inUse == 1;
  r.type = in.Value();
  r.column = in.Value();
  r.row = in.Value();
  if (in.Failed() || inUse > 1 || !PlausibleRecord(r)) return std::nullopt;
  return r;
}

bool PlausibleCount(int16_t count) { return count >= 0 && count <= MaxCreatures; }

// The step in its frame, checked field by field.
std::optional<Changes> ReadStep(std::span<const uint8_t> step) {
  Reader in(step);
  const uint16_t length = in.U16();
  Changes changes;
  const uint16_t cells = in.U16();
  const uint8_t records = in.U8();
  changes.countBefore = in.Value();
  changes.countAfter = in.Value();
  // Bounding the numbers here keeps the loops below within a level's size; a header cut short
  // fails here too.
  if (in.Failed() || length != step.size() || cells > CellCount || records > MaxCreatures ||
      !PlausibleCount(changes.countBefore) || !PlausibleCount(changes.countAfter))
    return std::nullopt;
  int previous = -1;
  for (int n = 0; n < cells; ++n) {
    // Braces make the three reads happen from left to right, as the bytes lie; call arguments in
    // parentheses would have no fixed order.
    CellChange c{in.U16(), in.Value(), in.Value()};
    // In increasing order, each cell once, as a step is written.
    if (in.Failed() || c.index >= CellCount || static_cast<int>(c.index) <= previous || !IsBlock(c.before) ||
        !IsBlock(c.after))
      return std::nullopt;
    previous = c.index;
    changes.cells.push_back(c);
  }
  previous = 0;
  for (int n = 0; n < records; ++n) {
    const uint8_t index = in.U8();
    const auto before = ReadRecord(in);
    const auto after = ReadRecord(in);
    if (!before || !after || index < 1 || index > MaxCreatures || index <= previous) return std::nullopt;
    previous = index;
    changes.records.push_back({index, *before, *after});
  }
  // The closing length must agree, since Undo finds the step's start by it, and no bytes may be
  // left over.
  if (in.U16() != length || !in.AtEnd()) return std::nullopt;
  return changes;
}

// Sets whole values instead of adding differences, so the result is right only on a level at the
// matching side of the step; Decode tests that with Holds before each call.
void ApplyChanges(const Changes& changes, Level& level, bool back) {
  for (const CellChange& c : changes.cells) level.field.cells()[c.index] = back ? c.before : c.after;
  for (const RecordChange& r : changes.records) level.creatures.Record(r.index) = back ? r.before : r.after;
  level.creatures.count = back ? changes.countBefore : changes.countAfter;
}

// Whether `level` holds what the step leaves (going back) or what it
// found (going forth): the check that the steps of a file belong together.
bool Holds(const Changes& changes, const Level& level, bool back) {
  for (const CellChange& c : changes.cells)
    if (level.field.cells()[c.index] != (back ? c.after : c.before)) return false;
  for (const RecordChange& r : changes.records)
    if (level.creatures.Record(r.index) != (back ? r.after : r.before)) return false;
  return level.creatures.count == (back ? changes.countAfter : changes.countBefore);
}

// ---- the file ----

constexpr std::array<uint8_t, 8> Magic = {'M', 'B', 'K', 'U', 'N', 'D', 'O', 0x1A};
constexpr uint16_t Version = 1;

constexpr std::array<uint32_t, 256> CrcTable = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

// The CRC-32 of zlib and PNG.
uint32_t Crc32(std::span<const uint8_t> bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (uint8_t b : bytes) c = CrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Each field has a fixed width here, unlike in a step: 493 x 2 + 2 + 15 x 7 = 1093 bytes for a
// level.
void PutLevel(std::vector<uint8_t>& out, const Level& level) {
  for (int16_t cell : level.field.cells()) PutU16(out, static_cast<uint16_t>(cell));
  PutU16(out, static_cast<uint16_t>(level.creatures.count));
  for (int i = 1; i <= MaxCreatures; ++i) {
    const CreatureRecord& r = level.creatures.Record(i);
    out.push_back(r.inUse ? 1 : 0);
    PutU16(out, static_cast<uint16_t>(r.type));
    PutU16(out, static_cast<uint16_t>(r.column));
    PutU16(out, static_cast<uint16_t>(r.row));
  }
}

std::optional<Level> ReadLevel(Reader& in) {
  Level level;
  for (int16_t& cell : level.field.cells()) {
    cell = static_cast<int16_t>(in.U16());
    if (!IsBlock(cell)) return std::nullopt;
  }
  level.creatures.count = static_cast<int16_t>(in.U16());
  if (!PlausibleCount(level.creatures.count)) return std::nullopt;
  for (int i = 1; i <= MaxCreatures; ++i) {
    CreatureRecord& r = level.creatures.Record(i);
    const uint8_t inUse = in.U8();
    r.inUse = inUse == 1;
    r.type = static_cast<int16_t>(in.U16());
    r.column = static_cast<int16_t>(in.U16());
    r.row = static_cast<int16_t>(in.U16());
    if (inUse > 1 || !PlausibleRecord(r)) return std::nullopt;
  }
  // Past the end the reader gives zeros, which pass as blocks and as empty records, so a short
  // input can get this far and is caught only here.
  if (in.Failed()) return std::nullopt;
  return level;
}

}  // namespace

History::History(const Level& start) : current_(start) {}

bool History::Commit(const Level& now) {
  // An unchanged level leaves the redo steps alone, which is what lets Undo and Redo call Commit
  // first each time.
  if (now == current_) return false;
  // A new change: what could have been redone is gone.
  steps_.resize(cursor_);
  redoSteps_ = 0;
  Push(EncodeStep(current_, now));
  current_ = now;
  return true;
}

bool History::Undo(Level& level) {
  // Edits not yet committed become a step of their own, and that step is the one taken back.
  // Without this they would be overwritten by current_ below.
  Commit(level);
  if (undoSteps_ == 0) return false;
  // The closing length of the step before the cursor: with the cursor at 40 and 13 read there, the
  // step starts at 27.
  const size_t length = U16At(steps_, cursor_ - 2);
  cursor_ -= length;
  Apply(cursor_, Direction::Back);
  --undoSteps_;
  ++redoSteps_;
  level = current_;
  return true;
}

bool History::Redo(Level& level) {
  Commit(level);
  if (redoSteps_ == 0) return false;
  Apply(cursor_, Direction::Forth);
  // Only after Apply, which needs the cursor at the step's start; the opening length leads to the
  // next step.
  cursor_ += U16At(steps_, cursor_);
  ++undoSteps_;
  --redoSteps_;
  level = current_;
  return true;
}

void History::Restart(const Level& level) {
  current_ = level;
  steps_.clear();
  cursor_ = undoSteps_ = redoSteps_ = droppedSteps_ = 0;
}

void History::Apply(size_t start, Direction direction) {
  const size_t length = U16At(steps_, start);
  // Every step in the buffer was written here or checked when read.
  const auto changes = ReadStep(std::span<const uint8_t>(steps_).subspan(start, length));
  if (changes) ApplyChanges(*changes, current_, direction == Direction::Back);
}

// Needs at least one undo step, so that the frame at 0 lies before the cursor. The remaining bytes
// move down by its length, and the cursor with them.
void History::DropOldest() {
  const size_t length = U16At(steps_, 0);
  steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(length));
  cursor_ -= length;
  --undoSteps_;
  ++droppedSteps_;
}

void History::Reserve(size_t bytes) {
  if (bytes <= steps_.capacity()) return;
  const size_t most = MemoryBudget - sizeof(*this);
  // Growth is doubled but capped, where insert left to itself might allocate past the budget: a
  // capacity of 600000 would double to 1200000, more than the 1048576 allowed, so `most` is taken.
  steps_.reserve(std::min(most, std::max({bytes, steps_.capacity() * 2, size_t{4096}})));
}

// Appends at the end of the buffer and puts the cursor there, so the redo steps must be gone
// already; Commit cuts them off first.
void History::Push(const std::vector<uint8_t>& step) {
  // The buffer never grows past the budget: the oldest steps make room.
  const size_t most = MemoryBudget - sizeof(*this);
  while (undoSteps_ > 0 && steps_.size() + step.size() > most) DropOldest();
  Reserve(steps_.size() + step.size());
  steps_.insert(steps_.end(), step.begin(), step.end());
  cursor_ = steps_.size();
  ++undoSteps_;
}

std::vector<uint8_t> History::Encode() const {
  std::vector<uint8_t> out(Magic.begin(), Magic.end());
  PutU16(out, Version);
  PutU32(out, static_cast<uint32_t>(undoSteps_));
  PutU32(out, static_cast<uint32_t>(redoSteps_));
  PutU32(out, static_cast<uint32_t>(cursor_));
  PutU32(out, static_cast<uint32_t>(steps_.size()));
  PutLevel(out, current_);
  out.insert(out.end(), steps_.begin(), steps_.end());
  // The sum is worked out before its own four bytes are appended, so it covers all that precedes
  // them.
  PutU32(out, Crc32(out));
  return out;
}

platform::Result<History> History::Decode(std::span<const uint8_t> bytes) {
  if (bytes.size() < Magic.size() || !std::equal(Magic.begin(), Magic.end(), bytes.begin()))
    return Fail(Error{"not an undo history"});
  Reader in(bytes);
  in.Bytes(Magic.size());
  const uint16_t version = in.U16();
  if (in.Failed()) return Fail(Error{"the undo history ends early"});
  // Tested before the check sum, so that a file of another version is named as such and not called
  // damaged.
  if (version != Version)
    return Fail(Error{"an undo history of version " + std::to_string(version) + ", where this program reads version " +
                      std::to_string(Version)});
  // Magic and version have been read, so there are at least 10 bytes and taking 4 off cannot wrap.
  if (Crc32(bytes.first(bytes.size() - 4)) != U32At(bytes, bytes.size() - 4))
    return Fail(Error{"the undo history is damaged (its check sum does not match)"});

  const uint32_t undo = in.U32(), redo = in.U32(), cursor = in.U32(), length = in.U32();
  const auto current = ReadLevel(in);
  if (in.Failed()) return Fail(Error{"the undo history ends early"});
  if (!current) return Fail(Error{"the undo history's level is damaged"});
  if (length > MemoryBudget - sizeof(History) || cursor > length)
    return Fail(Error{"the undo history's counts are damaged"});
  const std::span<const uint8_t> steps = in.Bytes(length);
  // Steps over the check sum, compared above, so that AtEnd can show that nothing follows it.
  in.U32();
  if (in.Failed() || !in.AtEnd()) return Fail(Error{"the undo history's length does not match its counts"});

  // Every step in its frame, in order, the cursor on a frame's edge.
  std::vector<size_t> starts;
  size_t undone = 0;
  for (size_t at = 0; at < steps.size();) {
    if (at == cursor) undone = starts.size();
    // Four bytes make the length readable, and a size of at least four makes `at` move on each
    // time.
    if (steps.size() - at < FrameBytes) return Fail(Error{"the undo history's steps are damaged"});
    const size_t size = U16At(steps, at);
    if (size < FrameBytes || size > steps.size() - at || !ReadStep(steps.subspan(at, size)))
      return Fail(Error{"step " + std::to_string(starts.size() + 1) + " of the undo history is damaged"});
    starts.push_back(at);
    at += size;
  }
  // The loop stops before the end of the steps, so a cursor there, with nothing to redo or no
  // steps at all, is counted here.
  if (cursor == steps.size()) undone = starts.size();
  const bool cursorOnEdge = cursor == steps.size() || std::find(starts.begin(), starts.end(), cursor) != starts.end();
  if (!cursorOnEdge || undone != undo || starts.size() - undone != redo)
    return Fail(Error{"the undo history's counts are damaged"});

  // The steps replay, back from the level and forth from it, each finding
  // what the one before it left.
  Level level = *current;
  for (size_t n = undone; n-- > 0;) {
    // Can be used without a test because ReadStep accepted these same bytes in the loop above.
    const auto changes = ReadStep(steps.subspan(starts[n], U16At(steps, starts[n])));
    if (!Holds(*changes, level, true)) return Fail(Error{"the undo history's steps do not follow each other"});
    ApplyChanges(*changes, level, true);
  }
  level = *current;
  for (size_t n = undone; n < starts.size(); ++n) {
    const auto changes = ReadStep(steps.subspan(starts[n], U16At(steps, starts[n])));
    if (!Holds(*changes, level, false)) return Fail(Error{"the undo history's steps do not follow each other"});
    ApplyChanges(*changes, level, false);
  }

  History history(*current);
  history.steps_.reserve(steps.size());
  history.steps_.assign(steps.begin(), steps.end());
  history.cursor_ = cursor;
  history.undoSteps_ = undo;
  history.redoSteps_ = redo;
  return history;
}

}  // namespace level
