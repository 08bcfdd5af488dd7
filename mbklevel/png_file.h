// Pictures as PNG files through libpng, compressed and filtered as a paint
// program writes them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "mbklevel/painter.h"
#include "services/result.h"

namespace mbklevel {

// The bytes of a PNG of the picture: 8-bit RGB or RGBA as it has 3 or 4
// channels.
std::vector<uint8_t> EncodePng(const Picture& picture);

// Writes bytes to path, or to standard output when path is "-"; the error
// names the file and the reason.
services::Status WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace mbklevel
