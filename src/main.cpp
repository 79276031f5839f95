// kestrel: opens the sound output, picks a front end, runs the game on its own
// thread beside it, and ends with the game's exit code.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "console/host.h"
#include "console/runtime_error.h"
#include "frontend/game_thread.h"
#include "frontend/sound/sound_output.h"
#include "frontend/terminal/signals.h"
#include "frontend/terminal/terminal.h"
#include "frontend/window/window.h"

namespace {

using kestrel::ConsoleIO;
using kestrel::SoundOutput;

// Standard error as the program found it, for the last word of a program that
// ends without the usual shutdown (the sound output and the terminal send
// standard error elsewhere while they are open).
int g_errors = STDERR_FILENO;

// The exit code of a game that has been joined, telling first what went wrong
// when a failure escaped it.
int finish(const kestrel::GameThread& game) {
  if (!game.failure().empty()) std::fprintf(stderr, "kestrel: %s\n", game.failure().c_str());
  return game.exit_code();
}

// The window needs a display; freeglut ends the process when it finds none,
// so the choice is made before it starts.
bool display_available() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && display[0] != '\0';
}

int play_in_window(ConsoleIO& io, const std::filesystem::path& folder,
                   std::unique_ptr<SoundOutput>& sound) {
  std::unique_ptr<kestrel::GameThread> game;
  kestrel::open_window(io, [&](std::string_view reason) {
    std::fprintf(stderr, "kestrel: cannot open the window: %.*s\n", static_cast<int>(reason.size()),
                 reason.data());
    game.reset();
    sound.reset();
    std::exit(kestrel::kExitFailure);
  });
  game = std::make_unique<kestrel::GameThread>(io, folder, nullptr, [] { kestrel::wake_window(); });
  kestrel::run_window([&] { return game->ended(); });
  // The window's close button ends the loop while the game still runs.
  io.keys.request_stop();
  game->join();
  sound.reset();
  return finish(*game);
}

int play_in_terminal(ConsoleIO& io, const std::filesystem::path& folder,
                     std::unique_ptr<SoundOutput>& sound) {
  kestrel::Terminal terminal(io);
  terminal.set_silent(sound == nullptr);
  // The game thread gets an alternate stack (the main thread has one), so
  // that a runaway recursion in the game still gives the terminal back.
  kestrel::GameThread game(io, folder, kestrel::terminal_signals::give_this_thread_a_stack,
                           [&terminal] { terminal.wake(); });
  if (!terminal.run(game)) {
    // The terminal went away and the game did not stop: it is stuck where no
    // close request reaches it, so the program ends without waiting for it.
    terminal.close();
    dprintf(g_errors, "kestrel: the terminal went away and the game did not stop\n");
    _exit(kestrel::kExitFailure);
  }
  game.join();
  terminal.close();
  sound.reset();
  return finish(game);
}

}  // namespace

int main(int, char** argv) {
  // The game keeps its files beside the program, never in whatever folder it
  // was started from.
  const std::optional<std::filesystem::path> folder = kestrel::program_folder(argv[0] ? argv[0] : "");
  if (!folder) {
    std::fprintf(stderr,
                 "kestrel: cannot tell which folder the program is in (/proc is not mounted); "
                 "start it by its path, such as ./kestrel\n");
    return kestrel::kExitFailure;
  }
  // A write past the file size limit, or into a pipe that nobody reads, fails
  // and is handled as a failed write instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  if (const int copy = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3); copy >= 0) g_errors = copy;

  ConsoleIO io;
  const bool window = display_available();
  // In a terminal the game plays on silently when no sound device opens, and
  // nothing the sound library prints may reach the screen.
  kestrel::SoundOpen opened = kestrel::SoundOpen::Ok;
  std::unique_ptr<SoundOutput> sound = SoundOutput::open(io.tune, !window, opened);
  if (window && opened == kestrel::SoundOpen::NoDevice) {
    std::fprintf(stderr, "kestrel: no sound device could be opened\n");
    return kestrel::kExitNoSoundDevice;
  }
  if (window && opened == kestrel::SoundOpen::NoContext) {
    std::fprintf(stderr, "kestrel: no sound context could be made\n");
    return kestrel::kExitNoSoundContext;
  }
  try {
    return window ? play_in_window(io, *folder, sound) : play_in_terminal(io, *folder, sound);
  } catch (const std::exception& failure) {
    sound.reset();
    std::fprintf(stderr, "kestrel: %s\n", failure.what());
    return kestrel::kExitFailure;
  }
}
