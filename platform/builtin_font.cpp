#include "platform/builtin_font.h"

namespace platform {

// Blank until the glyphs made from the project's font source are built in.
const BuiltinFontTable& BuiltinFont() {
  static const BuiltinFontTable table{};
  return table;
}

}  // namespace platform
