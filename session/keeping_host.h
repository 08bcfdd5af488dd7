// The host of the program, wrapped so that the level is kept while the
// editor runs: every poll goes on to the real host, then the keeper looks at
// the level; a signal that ends the program is answered at the next poll,
// by keeping the level and then ending as the signal would have.
#pragma once

#include "platform/machine.h"
#include "session/level_keeper.h"

namespace session {

// SIGTERM, SIGINT and SIGHUP only note that they came; the next poll ends
// the program. The note is the one piece of state outside the objects of a
// run: a signal handler can reach nothing else.
void CatchEndingSignals();
// The ending signal that came, or 0.
int PendingEndingSignal();
// Ends the process by `signal` with its default action, so that whoever
// started the program sees the status that signal gives.
[[noreturn]] void EndBySignal(int signal);

class KeepingHost : public platform::Host {
 public:
  KeepingHost(platform::Host& inner, LevelKeeper& keeper) : inner_(inner), keeper_(keeper) {}

  void Poll(platform::Machine& machine) override;
  void WaitFrame(platform::Machine& machine) override;
  void Bell() override { inner_.Bell(); }
  platform::ClockReading Now() override { return inner_.Now(); }
  bool HasMouse() const override { return inner_.HasMouse(); }

 private:
  void Look();

  platform::Host& inner_;
  LevelKeeper& keeper_;
};

}  // namespace session
