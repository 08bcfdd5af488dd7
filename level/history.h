// The undo history of a level: every step keeps only what it changed (the
// cells, the creature count and the records, each with its value before and
// after), never a copy of the level, so that thousands of steps fit in a
// small fixed budget. What makes a step is the caller's choice: it commits
// the level when an action is over, and all that changed since the last
// commit becomes one step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "level/level.h"
#include "platform/result.h"

namespace level {

class History {
 public:
  // The whole history, the steps and the level they lead to, is held in at
  // most this many bytes; the oldest steps go when a new one needs room.
  static constexpr size_t MemoryBudget = 1 << 20;

  // A history with no steps, at `start`.
  explicit History(const Level& start = {});

  // Makes everything that changed between the last commit (or the start)
  // and `now` one step, and drops the steps that could have been redone.
  // Returns whether there was a change.
  bool Commit(const Level& now);
  // Commits `level`, then takes back the last step into it; false (and
  // `level` unchanged) when there is none.
  bool Undo(Level& level);
  // Commits `level`, then does again the step last taken back; false when
  // there is none (a change since the undo drops them all).
  bool Redo(Level& level);
  // Forgets every step; `level` is the new start.
  void Restart(const Level& level);

  size_t UndoSteps() const { return undoSteps_; }
  size_t RedoSteps() const { return redoSteps_; }
  // How many of the oldest steps made room for newer ones: while none has,
  // undoing everything gives the level the history started with.
  size_t DroppedSteps() const { return droppedSteps_; }
  // The level as of the last commit, undo or redo.
  const Level& Current() const { return current_; }
  // What the history holds in memory, itself included.
  size_t MemoryBytes() const { return sizeof(*this) + steps_.capacity(); }

  // The history as a file: a magic, a version, the counts, the current
  // level and the steps, and a CRC-32 of all of it.
  std::vector<uint8_t> Encode() const;
  // A history file read back and checked field by field: the magic, the
  // version, the check sum, every step's frame, every cell index and block
  // and every creature record, and that the steps replay onto the level
  // they were written with.
  static platform::Result<History> Decode(std::span<const uint8_t> bytes);

 private:
  enum class Direction { Back, Forth };
  void Push(const std::vector<uint8_t>& step);
  void DropOldest();
  void Apply(size_t start, Direction direction);
  void Reserve(size_t bytes);

  Level current_;
  // The steps back to back, each framed by its length at both ends so that
  // it can be walked from either side; [0, cursor_) are the steps that can
  // be undone, [cursor_, size) those that can be redone.
  std::vector<uint8_t> steps_;
  size_t cursor_ = 0;
  size_t undoSteps_ = 0;
  size_t redoSteps_ = 0;
  size_t droppedSteps_ = 0;
};

}  // namespace level
