/*
 * Turns the bytes of a level's two files into a field and creature records, and back again. The
 * decoders return at the first bad value with its offset, while the two problem listers walk the
 * same bytes and go on collecting, so a limit changed in one must be changed in the other too.
 * Words of the creature file are read through WordAt and written through PutWord, which fixes the
 * byte order in one place for each direction. Nothing is kept between calls, so they may come in
 * any order.
 */
#include "level/format.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace level {
namespace {

// A read past the end of the file yields 0, as it did for the old program.
uint8_t ByteAt(std::span<const uint8_t> bytes, size_t offset) { return offset < bytes.size() ? bytes[offset] : 0; }

// The low byte comes first, and the cast brings back the sign: bytes FF FF give -1, which the
// range checks then refuse. A word half past the end keeps its low byte and takes 0 for the high
// one.
int16_t WordAt(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<int16_t>(ByteAt(bytes, offset) | (ByteAt(bytes, offset + 1) << 8));
}

// Taken as unsigned first, so that the shift brings in zeros: -2 becomes FFFE and goes out as FE,
// FF.
void PutWord(std::vector<uint8_t>& out, int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  out.push_back(static_cast<uint8_t>(bits & 0xFF));
  out.push_back(static_cast<uint8_t>(bits >> 8));
}

}  // namespace

std::string Describe(const FormatError& error) {
  // A creature file is at least 2 bytes long, so a needed of 0 can stand for "not a short file".
  // In the short-file wording message is not used.
  if (error.needed != 0)
    return "the file ends at byte " + std::to_string(error.offset) + ", and " + std::to_string(error.value) +
           (error.value == 1 ? " creature needs " : " creatures need ") + std::to_string(error.needed);
  return "offset " + std::to_string(error.offset) + " holds " + std::to_string(error.value) + ", " + error.message;
}

Decoded<LevelField> DecodeLevel(std::span<const uint8_t> bytes) {
  // The bytes copied and their largest looked for in one pass without a
  // branch, which the compiler makes a few instructions for many cells;
  // the offset of a bad one only once there is one. The cells past the end
  // of a short file stay 0.
  LevelField field;
  // Bounds the writes as well as the reads: a longer file would otherwise run past the last cell.
  const size_t present = std::min(bytes.size(), LevelFileBytes);
  // The valid blocks are the unbroken range 0..20, so if the largest byte is a block, all of them
  // are.
  uint8_t highest = 0;
  for (size_t i = 0; i < present; ++i) {
    highest = std::max(highest, bytes[i]);
    field.cells()[i] = bytes[i];
  }
  if (IsBlock(highest)) return field;
  // The search cannot come back empty, as the highest byte is itself no block, so bytes[bad] is
  // within the file. It gives the first bad byte, not the largest: 3, 25, 200 is reported as 25 at
  // offset 1.
  const size_t bad = static_cast<size_t>(
      std::find_if(bytes.begin(), bytes.begin() + present, [](uint8_t value) { return !IsBlock(value); }) -
      bytes.begin());
  return platform::Fail(FormatError{bad, bytes[bad], "block number must be 0..20"});
}

Decoded<std::vector<CreatureRecord>> DecodeCreatures(std::span<const uint8_t> bytes, MombakPlace mombak) {
  const int16_t count = WordAt(bytes, 0);
  // Must come before the size is worked out: a negative count would wrap to a huge number in
  // CreatureFileBytes.
  if (count < 0 || count > MaxCreatures) return platform::Fail(FormatError{0, count, "creature count must be 0..15"});
  if (count > 0 && bytes.size() < CreatureFileBytes(count))
    return platform::Fail(FormatError{bytes.size(), count, "", CreatureFileBytes(count)});
  std::vector<CreatureRecord> records;
  records.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // The size of a file of i records is also where the next record starts: for i = 2 that is 14,
    // with the row at 16 and the type at 18.
    const size_t at = CreatureFileBytes(i);
    CreatureRecord record{true, WordAt(bytes, at + 4), WordAt(bytes, at), WordAt(bytes, at + 2)};
    if (record.column < FirstColumn || record.column > LastColumn)
      return platform::Fail(FormatError{at, record.column, "creature column must be 2..30"});
    if (record.row < FirstRow || record.row > LastRow)
      return platform::Fail(FormatError{at + 2, record.row, "creature row must be 2..18"});
    if (record.type < 1 || record.type > CreatureTypes)
      return platform::Fail(FormatError{at + 4, record.type, "creature type must be 1..7"});
    // Only a misplaced MOMBAK is refused here; a table without any decodes, and
    // CreatureFileProblems is what reports it.
    if (record.type == Mombak && i > 0 && mombak == MombakPlace::First)
      return platform::Fail(FormatError{at + 4, record.type, "MOMBAK must be the first creature"});
    records.push_back(record);
  }
  return records;
}

namespace {

std::string LengthMessage(size_t length, size_t expected) {
  return "file is " + std::to_string(length) + " bytes long, must be " + std::to_string(expected);
}

void CheckLength(std::span<const uint8_t> bytes, size_t expected, std::vector<FormatError>& problems) {
  if (bytes.size() == expected) return;
  // The shorter of the two lengths is where the missing or excess bytes begin: 500 bytes against
  // 493 gives offset 493 and value 500.
  const size_t at = std::min(bytes.size(), expected);
  problems.push_back(
      {at, static_cast<int>(std::min<size_t>(bytes.size(), INT32_MAX)), LengthMessage(bytes.size(), expected)});
}

}  // namespace

std::vector<FormatError> LevelFileProblems(std::span<const uint8_t> bytes) {
  std::vector<FormatError> problems;
  const size_t cells = std::min(bytes.size(), LevelFileBytes);
  for (size_t i = 0; i < cells; ++i)
    if (!IsBlock(bytes[i])) problems.push_back({i, bytes[i], "block number must be 0..20"});
  CheckLength(bytes, LevelFileBytes, problems);
  return problems;
}

std::vector<FormatError> CreatureFileProblems(std::span<const uint8_t> bytes) {
  std::vector<FormatError> problems;
  if (bytes.size() < 2) {
    CheckLength(bytes, CreatureFileBytes(0), problems);
    // The length here is 0 or 1, never the 2 that CheckLength compares with, so it has surely
    // added a problem and back() is valid.
    problems.back().message = "file is " + std::to_string(bytes.size()) + " bytes long, must be at least 2";
    return problems;
  }
  const int16_t count = WordAt(bytes, 0);
  if (count < 0 || count > MaxCreatures) {
    problems.push_back({0, count, "creature count must be 0..15"});
    return problems;
  }
  // Only the words that are in the file are looked at: a short file is
  // told once, by its length.
  const auto present = [&](size_t offset) { return offset + 2 <= bytes.size(); };
  // The offset of the type word, not of the record, to be quoted when another MOMBAK turns up.
  std::optional<size_t> firstMombak;
  for (int i = 0; i < count; ++i) {
    const size_t at = CreatureFileBytes(i);
    if (present(at)) {
      const int16_t column = WordAt(bytes, at);
      if (column < FirstColumn || column > LastColumn)
        problems.push_back({at, column, "creature column must be 2..30"});
    }
    if (present(at + 2)) {
      const int16_t row = WordAt(bytes, at + 2);
      if (row < FirstRow || row > LastRow) problems.push_back({at + 2, row, "creature row must be 2..18"});
    }
    if (present(at + 4)) {
      const int16_t type = WordAt(bytes, at + 4);
      if (!IsCreatureType(type)) {
        problems.push_back({at + 4, type, "creature type must be 1..7"});
      } else if (type == Mombak && firstMombak) {
        problems.push_back(
            {at + 4, type, "a second MOMBAK (the first is at offset " + std::to_string(*firstMombak) + ")"});
      } else if (type == Mombak) {
        // Only the first MOMBAK is tested for its place; later ones are told as second. With him
        // in records 2 and 3, offset 12 is reported as misplaced and offset 18 as a second one.
        firstMombak = at + 4;
        if (i > 0) problems.push_back({at + 4, type, "MOMBAK must be the first creature"});
      }
    }
  }
  CheckLength(bytes, CreatureFileBytes(count), problems);
  // A table cut short may hold MOMBAK in its missing part: only a whole
  // table is said to have none.
  if (!firstMombak && bytes.size() >= CreatureFileBytes(count)) {
    // An empty table has no record 1 to point at, so the count word is blamed; otherwise offset 6
    // is the type word of record 1.
    if (count == 0)
      problems.push_back({0, 0, "no MOMBAK: the table is empty"});
    else
      problems.push_back({6, WordAt(bytes, 6), "no MOMBAK: record 1 must be MOMBAK (type 1)"});
  }
  return problems;
}

std::vector<uint8_t> EncodeLevel(const LevelField& field) {
  std::vector<uint8_t> out;
  out.reserve(LevelFileBytes);
  for (int16_t cell : field.cells()) out.push_back(static_cast<uint8_t>(cell));
  return out;
}

std::vector<uint8_t> EncodeCreatures(const CreatureTable& table) {
  // The clamped count is used for the count word and the loop alike, so the file holds just as
  // many records as it says.
  const int count = std::clamp<int>(table.count, 0, MaxCreatures);
  std::vector<uint8_t> out;
  out.reserve(CreatureFileBytes(count));
  PutWord(out, static_cast<int16_t>(count));
  for (int i = 1; i <= count; ++i) {
    const CreatureRecord& record = table.Record(i);
    // The order must match the offsets 0, 2 and 4 at which DecodeCreatures reads a record.
    PutWord(out, record.column);
    PutWord(out, record.row);
    PutWord(out, record.type);
  }
  return out;
}

}  // namespace level
