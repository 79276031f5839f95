#include "frontend/game_thread.h"

#include <exception>
#include <memory>
#include <system_error>

#include "console/console.h"
#include "game/steps.h"

namespace kestrel {

std::filesystem::path program_folder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return std::filesystem::current_path();
  return program.parent_path();
}

GameThread::GameThread(ConsoleIO& io, std::function<void()> ended)
    : io_(io), thread_([this, ended = std::move(ended)] { run(ended); }) {}

GameThread::~GameThread() {
  if (!thread_.joinable()) return;
  io_.keys.request_stop();
  thread_.join();
}

void GameThread::run(std::function<void()> ended) {
  try {
    auto state = std::make_unique<GameState>();
    Console console(io_, host_, program_folder());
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
  ended_ = true;
  if (ended) ended();
}

void GameThread::join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace kestrel
