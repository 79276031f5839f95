#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "console/host.h"
#include "console/real_time_host.h"

namespace kestrel {

// The folder that holds the running program, where the game keeps its files,
// from /proc or else from the path the program was started by (argv[0], taken
// before anything changes the working folder); none when neither tells.
std::optional<std::filesystem::path> program_folder(std::string_view started_as);

// The game on its own thread, with its files in `folder`, over the console that
// a front end presents from the main thread. Time, waits and the error box
// come from the real-time host.
class GameThread {
 public:
  // Starts the game. `started` runs first on the game thread (a front end's
  // set-up of the thread); `ended` runs on it once the game is over, so that
  // a front end waiting for something else can wake up.
  GameThread(ConsoleIO& io, std::filesystem::path folder, std::function<void()> started,
             std::function<void()> ended);
  // Asks the game to stop and waits for it.
  ~GameThread();
  GameThread(const GameThread&) = delete;
  GameThread& operator=(const GameThread&) = delete;

  bool ended() const { return ended_.load(); }
  // Waits until the game thread is done, `ended` included.
  void join();
  // Once joined: the program's exit code, and what went wrong when a failure
  // escaped the game (empty otherwise).
  int exit_code() const { return exit_code_; }
  const std::string& failure() const { return failure_; }

 private:
  void run(const std::function<void()>& started, const std::function<void()>& ended);

  ConsoleIO& io_;
  std::filesystem::path folder_;
  RealTimeHost host_;
  std::atomic<bool> ended_ = false;
  int exit_code_ = 0;
  std::string failure_;
  std::thread thread_;
};

}  // namespace kestrel
