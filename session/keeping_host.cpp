#include "session/keeping_host.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>

namespace session {

namespace {

volatile std::sig_atomic_t pendingSignal = 0;

extern "C" void NoteEndingSignal(int signal) { pendingSignal = signal; }

constexpr int EndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

void CatchEndingSignals() {
  struct sigaction action {};
  action.sa_handler = NoteEndingSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls go on, so a write of the level in progress is
  // not cut short by the signal that asks for it.
  action.sa_flags = SA_RESTART;
  for (int signal : EndingSignals) sigaction(signal, &action, nullptr);
}

int PendingEndingSignal() { return pendingSignal; }

void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  // A signal whose default action is not to end the process: the status a
  // shell would show for it.
  ::_exit(128 + signal);
}

void KeepingHost::Poll(platform::Machine& machine) {
  inner_.Poll(machine);
  Look();
}

void KeepingHost::WaitFrame(platform::Machine& machine) {
  inner_.WaitFrame(machine);
  Look();
}

void KeepingHost::Look() {
  if (const int signal = PendingEndingSignal(); signal != 0) {
    keeper_.KeepNow();
    EndBySignal(signal);
  }
  keeper_.Poll();
}

}  // namespace session
