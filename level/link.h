// A level's two files as the contents of a link: one version byte (1),
// the level file's 493 bytes, then the creature file (2 + 6 x count
// bytes). The page compresses it with raw deflate and writes it in
// base64url after "#level=" in the fragment of its address, so that a
// level goes from one user to another without any server seeing it.
// Decoding is the load's check of both files, made whole before anything
// is given back, and stricter than a load in one way: the files must be
// exactly as long as their formats, so that what comes out is what went in,
// byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "level/format.h"
#include "level/level.h"
#include "platform/result.h"

namespace level {

constexpr uint8_t LinkVersion = 1;
// The longest contents of a link: a full creature table.
constexpr size_t LargestLinkContents = 1 + LevelFileBytes + CreatureFileBytes(MaxCreatures);

std::vector<uint8_t> EncodeLinkContents(std::span<const uint8_t> levelFile, std::span<const uint8_t> creatureFile);

struct LinkedPair {
  std::vector<uint8_t> level, creatures;
};

// The two files, or why the contents are not a level's, in one line.
platform::Result<LinkedPair, std::string> DecodeLinkContents(std::span<const uint8_t> contents);

}  // namespace level
