// The two files of a level, byte by byte.
//
// Level file (".lvl"): 493 bytes, one unsigned byte per cell, rows outer and
// columns inner, the element order of LevelField.
// Creature file (".cre"): little-endian signed 16-bit words: the count, then
// column, row and type of each record, record 1 first (2 + 6 x count bytes).
//
// Decoding checks a file whole and either gives back what it holds or says
// where it is wrong; nothing is half applied. A level file shorter than its
// format reads the missing bytes as 0, as the old program did; a creature
// file must hold every record its count asks for, since a record cut short
// would be a creature made up of zeros. This is the codec
// alone: the files reach the disk through services/file_system.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "level/level.h"
#include "platform/result.h"

namespace level {

constexpr size_t LevelFileBytes = CellCount;  // 493
constexpr size_t CreatureRecordBytes = 6;
constexpr size_t CreatureFileBytes(int count) { return 2 + CreatureRecordBytes * count; }

// Where a file is wrong: the byte offset of the offending value, the value
// and what was expected of it. A file too short for what it says it holds
// has needed set: the file ends at offset, the value (a count) needs that
// many bytes.
struct FormatError {
  size_t offset = 0;
  int value = 0;
  std::string message;
  size_t needed = 0;
  bool operator==(const FormatError&) const = default;
};

// The problem in words: "offset 8 holds 31, creature column must be 2..30",
// or "the file ends at byte 20, and 15 creatures need 92".
std::string Describe(const FormatError& error);

template <typename T>
using Decoded = platform::Result<T, FormatError>;

// Block numbers above 20 are refused; bytes past 493 are ignored.
Decoded<LevelField> DecodeLevel(std::span<const uint8_t> bytes);
// Where a decoded table may hold MOMBAK: in record 1 alone, as the table
// keeps him, or anywhere and more than once, for the level analysis,
// which tells those records itself rather than refusing the level.
enum class MombakPlace { First, Anywhere };

// Records 1..count, each in use. Refused: a count outside 0..15, a file
// that ends before the last of its records does, a column outside 2..30, a
// row outside 2..18, a type outside 1..7, and (MombakPlace::First) MOMBAK
// anywhere but in record 1 (the table keeps it there). Bytes past the last
// record are ignored; a file shorter than the count itself reads the
// missing bytes as 0 (an empty file holds no creatures).
Decoded<std::vector<CreatureRecord>> DecodeCreatures(std::span<const uint8_t> bytes,
                                                     MombakPlace mombak = MombakPlace::First);

// Every problem of a file, where decoding stops at the first: the values
// in the order of their bytes, then the length, then (creatures) a missing
// MOMBAK; empty when the file is sound. Stricter than decoding in one
// way: a file shorter or longer than its format is a problem of its own
// (at the offset where the missing or excess bytes begin, the value being
// the file's length), and its missing bytes are not read as 0.
std::vector<FormatError> LevelFileProblems(std::span<const uint8_t> bytes);
// As LevelFileProblems, for a creature file; beside the value ranges, a
// table without MOMBAK, MOMBAK in a record other than 1, and a second
// MOMBAK are problems, as they are for a level the editor saves. With a
// count outside 0..15 the records and the length cannot be told.
std::vector<FormatError> CreatureFileProblems(std::span<const uint8_t> bytes);

// Exactly 493 bytes; each cell's low byte.
std::vector<uint8_t> EncodeLevel(const LevelField& field);
// Exactly 2 + 6 x count bytes (a count outside 0..15 is taken as 0 or 15).
std::vector<uint8_t> EncodeCreatures(const CreatureTable& table);

}  // namespace level
