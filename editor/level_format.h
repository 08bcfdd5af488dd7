// The two files of a level, byte by byte, and how they reach the disk.
//
// Level file (".lvl"): 493 bytes, one unsigned byte per cell, rows outer and
// columns inner, the element order of LevelField.
// Creature file (".cre"): little-endian signed 16-bit words: the count, then
// column, row and type of each record, record 1 first (2 + 6 x count bytes).
//
// Decoding checks a file whole and either gives back what it holds or says
// where it is wrong; nothing is half applied. A file shorter than its format
// reads the missing bytes as 0, as the old program did. Saving writes both
// files to temporaries in the same folder and renames them over the old
// names only once both are complete on disk.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "editor/state.h"

namespace editor {

constexpr size_t LevelFileBytes = CellCount;  // 493
constexpr size_t CreatureRecordBytes = 6;
constexpr size_t CreatureFileBytes(int count) { return 2 + CreatureRecordBytes * count; }

// Where a file is wrong: the byte offset of the offending value, the value
// and what was expected of it.
struct FormatError {
  size_t offset = 0;
  int value = 0;
  std::string message;
};

// Either a decoded value or the reason there is none.
template <typename T>
class Decoded {
 public:
  Decoded(T value) : value_(std::move(value)) {}            // NOLINT: a result converts freely
  Decoded(FormatError error) : error_(std::move(error)) {}  // NOLINT
  bool ok() const { return value_.has_value(); }
  const T& value() const { return *value_; }
  const FormatError& error() const { return error_; }

 private:
  std::optional<T> value_;
  FormatError error_;
};

// Block numbers above 20 are refused; bytes past 493 are ignored.
Decoded<LevelField> DecodeLevel(std::span<const uint8_t> bytes);
// Records 1..count, each in use. Refused: a count outside 0..15, a column
// outside 2..30, a row outside 2..18, a type outside 1..7, and MOMBAK
// anywhere but in record 1 (the table keeps it there). Bytes past the last
// record are ignored.
Decoded<std::vector<CreatureRecord>> DecodeCreatures(std::span<const uint8_t> bytes);

// Exactly 493 bytes; each cell's low byte.
std::vector<uint8_t> EncodeLevel(const LevelField& field);
// Exactly 2 + 6 x count bytes (a count outside 0..15 is taken as 0 or 15).
std::vector<uint8_t> EncodeCreatures(const CreatureTable& table);

// The few system calls a save needs, so that a test can make one of them
// fail (a full disk) or stop the process at a chosen point. Each returns 0
// or the errno value of the failure.
class FileLayer {
 public:
  virtual ~FileLayer() = default;
  virtual int Open(const std::filesystem::path& path, int flags, mode_t mode, int& fd) = 0;
  // Writes up to size bytes; written is how many went out.
  virtual int Write(int fd, const uint8_t* data, size_t size, size_t& written) = 0;
  virtual int Fsync(int fd) = 0;
  virtual int Close(int fd) = 0;
  virtual int Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual int Unlink(const std::filesystem::path& path) = 0;
};

// The real calls of the operating system.
class PosixFileLayer : public FileLayer {
 public:
  int Open(const std::filesystem::path& path, int flags, mode_t mode, int& fd) override;
  int Write(int fd, const uint8_t* data, size_t size, size_t& written) override;
  int Fsync(int fd) override;
  int Close(int fd) override;
  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int Unlink(const std::filesystem::path& path) override;
};

// A failed file operation: the file it concerned (as the user knows it)
// and the system's reason.
struct FileError {
  std::string file;
  std::string reason;
};

// Writes base + ".lvl" and base + ".cre" in the folder. Each goes first to a
// hidden temporary (".base.lvl.tmpXXXXXX", created exclusively), written
// whole and flushed to disk; only when both are complete are they renamed
// over the old names, then the folder is flushed. On a failure before the
// renames both temporaries are removed and the old pair is as it was. A
// temporary left by a killed process is hidden and does not end in ".lvl",
// so no listing of level files shows it. A file that is replaced passes
// its permissions on to the new one; one that may not be written, a folder
// or anything else but a file of that name refuses the save at once.
std::optional<FileError> SaveLevelPair(const std::filesystem::path& folder, const std::string& base,
                                       std::span<const uint8_t> levelBytes, std::span<const uint8_t> creatureBytes,
                                       FileLayer& files);

enum class ReadStatus { Ok, Missing, Failed };
struct ReadResult {
  ReadStatus status = ReadStatus::Failed;
  std::vector<uint8_t> bytes;
  std::string reason;  // the system's reason when Failed
};

// Reads at most limit bytes from the start of a regular file. Never creates
// a file. A name that is missing is Missing; a folder, a device or a read
// failure is Failed with the reason.
ReadResult ReadWholeFile(const std::filesystem::path& path, size_t limit);

}  // namespace editor
