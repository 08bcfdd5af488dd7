// A soak of the whole editor on the headless host: random pointer
// positions, button masks, shift and keys from the editor's own set, fed
// through the real event loop, dialogues included (they take their answers
// from the same stream), Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z among them. The
// invariants are checked after every pass; every few thousand passes, and
// before each quit, undoing everything must give the level the run started
// with and redoing as many steps the level before the undos.
//
//   mbk_soak [passes] [seed]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "editor/commands.h"
#include "editor/creatures.h"
#include "editor/dialogues.h"
#include "editor/editor.h"
#include "editor/event_loop.h"
#include "editor/images.h"
#include "editor/painting.h"
#include "editor/screen.h"
#include "editor/screen_layout.h"
#include "editor/start.h"
#include "platform/headless/headless_host.h"
#include "platform/keyboard.h"
#include "tests/support/invariants.h"

namespace {

// A pass that takes this many steps of input has hung in a dialogue.
constexpr long HangSteps = 200000;

struct Hang {};

struct Session {
  platform::HeadlessHost host;
  platform::Machine machine{host};
  services::PosixFileSystem files;
  editor::Editor editor{machine, files};
  level::Level start;  // the level after start-up
};

// Undoes everything and redoes as many steps, on a copy of the history;
// what is wrong, or empty. Steps undone before stay to be redone after.
std::string CheckHistory(const Session& s) {
  level::History history = s.editor.history;
  level::Level level = s.editor.state.level;
  const level::Level last = level;
  size_t undone = 0;
  while (history.Undo(level)) ++undone;
  // Once the oldest steps have made room for newer ones, the start is gone.
  if (history.DroppedSteps() == 0 && level != s.start) return "undoing everything does not give the start level";
  for (size_t n = 0; n < undone; ++n)
    if (!history.Redo(level)) return "a step undone cannot be redone";
  if (level != last) return "redoing everything undone does not give the level before the undos";
  return {};
}

class Feeder {
 public:
  explicit Feeder(uint32_t seed) : rng_(seed) {}

  void Fill(platform::HeadlessHost& host) {
    while (host.StepsLeft() < 40) Step(host);
  }

  // Steps taken since the current pass began, for telling a hang.
  long stepsThisPass = 0;

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  void Step(platform::HeadlessHost& host) {
    ++stepsThisPass;
    int what = Pick(100);
    if (what < 40) {
      // Mostly over the grid, often on the selector bar and the buttons.
      int where = Pick(10);
      int x = Pick(320), y = Pick(200);
      if (where < 6) {
        x = 10 + Pick(290);
        y = 10 + Pick(170);
      } else if (where < 8) {
        y = 189 + Pick(11);
      } else if (where < 9) {
        y = Pick(10);
      }
      host.Move(x, y);
    } else if (what < 60) {
      static const uint16_t masks[] = {0, 0, 1, 1, 2, 3};
      host.Press(masks[Pick(6)]);
    } else if (what < 65) {
      if (Pick(2))
        host.ShiftDown();
      else
        host.ShiftUp();
    } else if (what < 68) {
      static const uint8_t extended[] = {platform::scan::Up,       platform::scan::Down, platform::scan::PageUp,
                                         platform::scan::PageDown, platform::scan::Home, platform::scan::End,
                                         platform::scan::F1};
      host.ExtendedKey(extended[Pick(7)]);
    } else if (what < 70) {
      host.Wait(1 + Pick(5));
    } else {
      // Command letters (Q rarely), answers and digits.
      static const std::string keys = "cCllsSnNhHtTmMbBxX yynnYN0123456789012\r\r\r\r\x1b\b";
      if (Pick(400) == 0) {
        host.Key('q');
      } else if (Pick(6) == 0) {
        // Undo and redo; with shift held, Ctrl+Z redoes.
        host.ControlKey(Pick(3) == 0 ? 'y' : 'z');
      } else {
        host.Key(keys[Pick(static_cast<int>(keys.size()))]);
      }
    }
  }

  std::mt19937 rng_;
};

std::unique_ptr<Session> NewSession(const std::filesystem::path& folder, Feeder& feeder) {
  auto s = std::make_unique<Session>();
  s->host.SetRefill([&feeder](platform::HeadlessHost& host) {
    if (feeder.stepsThisPass > HangSteps) throw Hang{};
    feeder.Fill(host);
  });
  s->machine.workFolder = folder;
  s->machine.dataFolders = {MBK_DATA_DIR};
  s->host.Wait(100);
  editor::StartUp(s->editor);
  s->start = s->editor.state.level;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  long passes = argc > 1 ? std::atol(argv[1]) : 100000;
  uint32_t seed = argc > 2 ? static_cast<uint32_t>(std::atol(argv[2])) : 1;
  std::string pattern = (std::filesystem::temp_directory_path() / "mbksoak.XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 2;
  const std::filesystem::path folder = pattern;

  Feeder feeder(seed);
  auto session = NewSession(folder, feeder);
  long quits = 0;
  for (long pass = 0; pass < passes; ++pass) {
    feeder.stepsThisPass = 0;
    try {
      editor::RunEventPass(session->editor);
    } catch (const platform::ProgramExit& exit) {
      // The level as Q left it, with every step that led there.
      if (const std::string history = CheckHistory(*session); !history.empty()) {
        std::fprintf(stderr, "pass %ld (seed %u), at the quit: %s\n", pass, seed, history.c_str());
        return 1;
      }
      if (exit.status != 0) {
        std::fprintf(stderr, "pass %ld: the program ended with status %d\n", pass, exit.status);
        return 1;
      }
      ++quits;
      session = NewSession(folder, feeder);
      continue;
    } catch (const Hang&) {
      std::fprintf(stderr, "pass %ld (seed %u): no end after %ld steps of input\n", pass, seed, HangSteps);
      return 1;
    }
    std::string broken = testsupport::CheckInvariants(session->editor.state);
    if (!broken.empty()) {
      std::fprintf(stderr, "pass %ld (seed %u): %s\n", pass, seed, broken.c_str());
      return 1;
    }
    if (pass % 2000 == 1999) {
      if (const std::string history = CheckHistory(*session); !history.empty()) {
        std::fprintf(stderr, "pass %ld (seed %u): %s\n", pass, seed, history.c_str());
        return 1;
      }
    }
  }
  if (const std::string history = CheckHistory(*session); !history.empty()) {
    std::fprintf(stderr, "at the end (seed %u): %s\n", seed, history.c_str());
    return 1;
  }
  std::filesystem::remove_all(folder);
  std::printf("soak: %ld passes, seed %u, %ld quits and restarts: all invariants held\n", passes, seed, quits);
  return 0;
}
