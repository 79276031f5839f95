// kestrel: picks a front end, runs the game on its own thread beside it, and
// ends with the game's exit code.
#include <cstdio>
#include <exception>

#include "console/host.h"
#include "frontend/game_thread.h"
#include "frontend/terminal/terminal.h"

namespace {

int play_in_terminal(kestrel::ConsoleIO& io) {
  kestrel::Terminal terminal(io);
  kestrel::GameThread game(io, [&terminal] { terminal.wake(); });
  terminal.run(game);
  game.join();
  terminal.close();
  if (!game.failure().empty()) std::fprintf(stderr, "kestrel: %s\n", game.failure().c_str());
  return game.exit_code();
}

}  // namespace

int main() {
  kestrel::ConsoleIO io;
  // The sound output opens here, before the front end: the window when a
  // display is available, the terminal otherwise.
  try {
    return play_in_terminal(io);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "kestrel: %s\n", failure.what());
    return 1;
  }
}
