/*
 * Finds the game's folder and runs the game on a thread of its own. The constructor starts the
 * thread. `run` builds the state, console and game, and turns whatever ends them into an exit code
 * and failure text. The destructor asks the key input to stop before it joins.
 */
#include "frontend/game_thread.h"

#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include "console/console.h"
#include "game/steps.h"

namespace kestrel {

std::optional<std::filesystem::path> program_folder(std::string_view started_as) {
  std::error_code error;
  // The link names the running binary whatever the working folder is, so it is tried before
  // `started_as`.
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) {
    // Without /proc: the path the program was started by, when it was started
    // by a path and not looked up on the PATH.
    if (started_as.find('/') == std::string_view::npos) return std::nullopt;
    program = std::filesystem::canonical(std::filesystem::path(started_as), error);
    if (error) return std::nullopt;
  }
  return program.parent_path();
}

GameThread::GameThread(ConsoleIO& io, std::filesystem::path folder, std::function<void()> started,
                       std::function<void()> ended)
    : io_(io),
      folder_(std::move(folder)),
      thread_([this, started = std::move(started), ended = std::move(ended)] {
        run(started, ended);
      }) {}

GameThread::~GameThread() {
  if (!thread_.joinable()) return;
  io_.keys.request_stop();
  thread_.join();
}

void GameThread::run(const std::function<void()>& started, const std::function<void()>& ended) {
  if (started) started();
  try {
    auto state = std::make_unique<GameState>();
    Console console(io_, host_, folder_);
    Game game{console, *state};
    run_game(game);
  } catch (const ProgramStop& stop) {
    exit_code_ = stop.exit_code;
  } catch (const std::exception& failure) {
    exit_code_ = kExitFailure;
    failure_ = failure.what();
  } catch (...) {
    exit_code_ = kExitFailure;
    failure_ = "unknown failure";
  }
  // Set before `ended` runs, so a front end woken by that callback already sees `ended()` as true.
  ended_ = true;
  if (ended) ended();
}

void GameThread::join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace kestrel
