// What a test leaves running or lying about goes once the test's process has
// gone (support/leftovers.h). Here the watcher is one of the test's own, which
// does its work as it goes away, as a test process's does when the process
// ends.
#include "support/leftovers.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "support/headless.h"
#include "tmux_session.h"

namespace kestrel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A tmux server whose pane runs a shell with a process behind it and one in
// front of it.
struct Server {
  explicit Server(const fs::path& socket) : tmux(socket, "sleep 600 & sleep 600") {}
  // The server and the processes of its pane's session.
  std::vector<pid_t> processes() {
    std::vector<pid_t> found = processes_in_session(std::stoi(tmux.display("#{pane_pid}")));
    found.push_back(std::stoi(tmux.display("#{pid}")));
    return found;
  }
  TmuxSession tmux;
};

bool all_running(const std::vector<pid_t>& pids) {
  for (const pid_t pid : pids) {
    if (!running_process(pid)) return false;
  }
  return true;
}

bool none_running(const std::vector<pid_t>& pids) {
  for (const pid_t pid : pids) {
    if (running_process(pid)) return false;
  }
  return true;
}

TEST(Leftovers, GoWithTheirWatcherAndNothingElseDoes) {
  TempFolder space;
  const fs::path told = space.path() / "told", forgotten = space.path() / "forgotten",
                 untold = space.path() / "untold";
  for (const fs::path& folder : {told, forgotten, untold}) {
    fs::create_directories(folder / "inside");
    write_file(folder / "inside" / "file", "x");
  }
  // A folder that cannot be written goes too.
  fs::permissions(told / "inside", fs::perms::owner_read | fs::perms::owner_exec);
  ChildProcess told_process({"sleep", "600"}, {}), forgotten_process({"sleep", "600"}, {}),
      untold_process({"sleep", "600"}, {});

  std::optional<LeftoversWatcher> watcher(std::in_place);
  watcher->watch_tmux_server(space.path() / "told.tmux");
  watcher->watch_tmux_server(space.path() / "forgotten.tmux");
  Server told_server(space.path() / "told.tmux"), forgotten_server(space.path() / "forgotten.tmux"),
      untold_server(space.path() / "untold.tmux");
  watcher->forget_tmux_server(space.path() / "forgotten.tmux");
  watcher->watch_process(told_process.pid());
  watcher->watch_process(forgotten_process.pid());
  watcher->forget_process(forgotten_process.pid());
  watcher->watch_path(told);
  watcher->watch_path(forgotten);
  watcher->forget_path(forgotten);
  const std::vector<pid_t> told_tmux = told_server.processes(),
                           forgotten_tmux = forgotten_server.processes(),
                           untold_tmux = untold_server.processes();
  ASSERT_GE(told_tmux.size(), 3u);
  ASSERT_TRUE(all_running(told_tmux));

  watcher.reset();
  EXPECT_TRUE(none_running(told_tmux));
  EXPECT_EQ(told_process.wait(1s), 128 + SIGTERM);
  EXPECT_FALSE(fs::exists(told));

  EXPECT_TRUE(all_running(forgotten_tmux));
  EXPECT_TRUE(all_running(untold_tmux));
  EXPECT_EQ(forgotten_process.wait(0ms), std::nullopt);
  EXPECT_EQ(untold_process.wait(0ms), std::nullopt);
  EXPECT_TRUE(fs::exists(forgotten / "inside" / "file"));
  EXPECT_TRUE(fs::exists(untold / "inside" / "file"));
}

}  // namespace
}  // namespace kestrel::testing
