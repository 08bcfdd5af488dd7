// The viewer of a text document on the 80 x 25 text screen, where the old
// program ran a text editor on its help document.
#pragma once

#include <cstddef>
#include <filesystem>

#include "platform/machine.h"
#include "services/file_system.h"

namespace text {

// The longest document the viewer reads: far more than a help document
// needs, and little enough to hold whole.
constexpr size_t DocumentLimit = 1 << 20;

// Reads the document whole, then shows it a page at a time with a status
// line: the arrows scroll by a line, Page Up/Down by a page, Home and End go
// to the ends; Esc or Q returns to a clear text screen. A document that is
// missing, cannot be read, is not a regular file or is longer than
// DocumentLimit is said in one line, and any key returns.
void ViewDocument(platform::Machine& machine, services::FileSystem& files, const std::filesystem::path& document);

}  // namespace text
