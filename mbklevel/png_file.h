// Pictures as PNG files through libpng, deflate-compressed as a paint
// program writes them (at zlib's level 3). The screen is 256 palette
// colours, so the PNG is too: a reader sees exactly the colours of the
// palette, in a third of the bytes of RGB.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "mbklevel/painter.h"
#include "platform/result.h"

namespace mbklevel {

// The bytes of a PNG of the picture: 8-bit palette indices with the
// picture's 256 colours, index 0 transparent when the picture says so.
std::vector<uint8_t> EncodePng(const Picture& picture);

// Writes bytes to path, or to standard output when path is "-"; the error
// names the file and the reason.
platform::Status WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace mbklevel
