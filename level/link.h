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
#include <string_view>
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

// The fragment of a link: "level=" and the compressed contents in
// base64url (the URL-safe alphabet, without padding).
constexpr std::string_view LinkKey = "level=";
std::string LinkFragment(std::span<const uint8_t> compressed);
// The compressed contents of a link given whole ("https://…/#level=…"), as
// its fragment ("#level=…") or without the "#"; or why it is not one.
platform::Result<std::vector<uint8_t>, std::string> CompressedOfLink(std::string_view link);

}  // namespace level
