// The real window: SDL events in, the display memory (through the colour
// registers) or the text screen out, scaled by whole multiples and
// letterboxed. Only this folder knows SDL.
#pragma once

#include <memory>
#include <string>

#include "platform/machine.h"

namespace platform {

class SdlHost : public Host {
 public:
  // Initialises SDL without opening the window yet (it opens at the first
  // poll, so a start-up that fails before that never shows one). Returns
  // null with a one-line reason when there is no display.
  static std::unique_ptr<SdlHost> Create(std::string& error);
  ~SdlHost() override;
};

}  // namespace platform
