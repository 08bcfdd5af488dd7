/*
 * Converts a level's grid and its creature table to and from their file bytes. Decoding goes front
 * to back and stops at the first bad value, returning a FormatError that Describe turns into text.
 * Encoding does no such checks, so a bad cell or record is written out and refused only when
 * decoded.
 */
#include "editor/level_format.h"

#include <algorithm>

namespace editor {
namespace {

// A read past the end of the file yields 0, as it did for the old program.
uint8_t ByteAt(std::span<const uint8_t> bytes, size_t offset) { return offset < bytes.size() ? bytes[offset] : 0; }

// The low byte comes first and the sign is kept: FF FF gives -1, which is why a count can turn out
// negative.
int16_t WordAt(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<int16_t>(ByteAt(bytes, offset) | (ByteAt(bytes, offset + 1) << 8));
}

void PutWord(std::vector<uint8_t>& out, int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  out.push_back(static_cast<uint8_t>(bits & 0xFF));
  out.push_back(static_cast<uint8_t>(bits >> 8));
}

}  // namespace

std::string Describe(const FormatError& error) {
  // A nonzero needed marks a creature file that is too short; offset then holds the file's size
  // and value the creature count.
  if (error.needed != 0)
    return "the file ends at byte " + std::to_string(error.offset) + ", and " + std::to_string(error.value) +
           (error.value == 1 ? " creature needs " : " creatures need ") + std::to_string(error.needed);
  return "offset " + std::to_string(error.offset) + " holds " + std::to_string(error.value) + ", " + error.message;
}

Decoded<LevelField> DecodeLevel(std::span<const uint8_t> bytes) {
  LevelField field;
  for (size_t i = 0; i < LevelFileBytes; ++i) {
    const uint8_t value = ByteAt(bytes, i);
    if (!IsBlock(value)) return services::Fail(FormatError{i, value, "block number must be 0..20"});
    field.cells()[i] = value;
  }
  return field;
}

Decoded<std::vector<CreatureRecord>> DecodeCreatures(std::span<const uint8_t> bytes) {
  const int16_t count = WordAt(bytes, 0);
  if (count < 0 || count > MaxCreatures) return services::Fail(FormatError{0, count, "creature count must be 0..15"});
  // Two creatures need 14 bytes, so a 13-byte file is refused here. An empty file reads as count 0
  // and gives an empty list.
  if (count > 0 && bytes.size() < CreatureFileBytes(count))
    return services::Fail(FormatError{bytes.size(), count, "", CreatureFileBytes(count)});
  std::vector<CreatureRecord> records;
  for (int i = 0; i < count; ++i) {
    // The size of a file with i records is also where record i starts: 2, 8, 14.
    const size_t at = CreatureFileBytes(i);
    // The file stores column, row, type, but the record takes the type first.
    CreatureRecord record{true, WordAt(bytes, at + 4), WordAt(bytes, at), WordAt(bytes, at + 2)};
    if (record.column < FirstColumn || record.column > LastColumn)
      return services::Fail(FormatError{at, record.column, "creature column must be 2..30"});
    if (record.row < FirstRow || record.row > LastRow)
      return services::Fail(FormatError{at + 2, record.row, "creature row must be 2..18"});
    if (record.type < 1 || record.type > CreatureTypes)
      return services::Fail(FormatError{at + 4, record.type, "creature type must be 1..7"});
    if (record.type == Mombak && i > 0)
      return services::Fail(FormatError{at + 4, record.type, "MOMBAK must be the first creature"});
    records.push_back(record);
  }
  return records;
}

std::vector<uint8_t> EncodeLevel(const LevelField& field) {
  std::vector<uint8_t> out;
  out.reserve(LevelFileBytes);
  for (int16_t cell : field.cells()) out.push_back(static_cast<uint8_t>(cell));
  return out;
}

std::vector<uint8_t> EncodeCreatures(const CreatureTable& table) {
  // The count written always matches the records that follow: a count of 20 writes 15 and 15
  // records.
  const int count = std::clamp<int>(table.count, 0, MaxCreatures);
  std::vector<uint8_t> out;
  out.reserve(CreatureFileBytes(count));
  PutWord(out, static_cast<int16_t>(count));
  for (int i = 1; i <= count; ++i) {
    const CreatureRecord& record = table.Record(i);
    PutWord(out, record.column);
    PutWord(out, record.row);
    PutWord(out, record.type);
  }
  return out;
}

}  // namespace editor
