#include "platform/sdl/sdl_host.h"

#include <SDL.h>

namespace platform {

std::unique_ptr<SdlHost> SdlHost::Create(std::string& error) {
  error = "the window is not built yet";
  return nullptr;
}

SdlHost::~SdlHost() = default;

}  // namespace platform
