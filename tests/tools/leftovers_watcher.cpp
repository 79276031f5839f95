// The watcher of a test process (support/leftovers.h): reads from standard
// input, the socket that only the test process holds, lines that name what
// to end and remove and what to forget again:
//   +tmux SOCKET     -tmux SOCKET
//   +process PID START   -process PID
//   +path PATH       -path PATH
// At the end of its input, when the test process has ended, it ends the tmux
// servers still named, with every process of the sessions of their live
// panes, then the processes that are still the ones named, and then removes
// the paths.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/leftovers.h"
#include "support/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using kestrel::testing::processes_in_session;
using kestrel::testing::running_process;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(1);

// What a command printed on standard output, given up after 5 s; nothing
// when it could not run or failed.
std::string output_of(const std::vector<std::string>& command) {
  int out[2];
  if (::pipe(out) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string output;
  bool ended = spawned != 0;
  const auto end = Clock::now() + std::chrono::seconds(5);
  for (pollfd ready{out[0], POLLIN, 0}; !ended && Clock::now() < end;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (::poll(&ready, 1, static_cast<int>(left.count()) + 1) != 1) continue;
    char buffer[4096];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
    ended = n <= 0;
  }
  ::close(out[0]);
  if (spawned != 0) return "";
  if (!ended) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? output : "";
}

// Whether the process named is still the one it was.
bool still_there(pid_t pid, unsigned long long start) {
  const auto process = running_process(pid);
  return process && process->start == start;
}

// Sends SIGTERM to the processes, and SIGKILL to those still there a second
// later.
void end_processes(const std::map<pid_t, unsigned long long>& processes) {
  for (const auto& [pid, start] : processes) {
    if (still_there(pid, start)) ::kill(pid, SIGTERM);
  }
  const auto end = Clock::now() + kPatience;
  for (bool waiting = true; waiting;) {
    waiting = false;
    for (const auto& [pid, start] : processes) waiting = waiting || still_there(pid, start);
    if (waiting && Clock::now() >= end) {
      for (const auto& [pid, start] : processes) {
        if (still_there(pid, start)) ::kill(pid, SIGKILL);
      }
      break;
    }
    if (waiting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Ends a tmux server and everything in its panes: the panes' sessions are
// killed first (over and over, in case one forks as it goes), then the
// server is asked to end, and killed when it has not within a second.
void end_tmux_server(const fs::path& socket) {
  std::istringstream panes(output_of({"tmux", "-S", socket.string(), "list-panes", "-a", "-F",
                                      "#{pid} #{pane_pid} #{pane_dead}"}));
  std::map<pid_t, unsigned long long> servers;
  std::set<pid_t> sessions;
  for (std::string line; std::getline(panes, line);) {
    std::istringstream fields(line);
    pid_t server = 0, pane = 0;
    int dead = 1;
    if (!(fields >> server >> pane >> dead) || server <= 1 || pane <= 1) continue;
    if (const auto process = running_process(server)) servers[server] = process->start;
    if (dead == 0) sessions.insert(pane);
  }
  for (int round = 0; round < 10; ++round) {
    bool killed = false;
    for (const pid_t session : sessions) {
      for (const pid_t pid : processes_in_session(session)) killed = ::kill(pid, SIGKILL) == 0 || killed;
    }
    if (!killed) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  end_processes(servers);
}

}  // namespace

int main() {
  std::set<fs::path> tmux_servers, paths;
  std::map<pid_t, unsigned long long> processes;
  for (std::string line; std::getline(std::cin, line);) {
    if (line.size() < 2) continue;
    const bool watch = line[0] == '+';
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::string kind = line.substr(1, space - 1), what = line.substr(space + 1);
    if (kind == "tmux") {
      watch ? void(tmux_servers.insert(what)) : void(tmux_servers.erase(what));
    } else if (kind == "path") {
      watch ? void(paths.insert(what)) : void(paths.erase(what));
    } else if (kind == "process") {
      std::istringstream fields(what);
      pid_t pid = 0;
      unsigned long long start = 0;
      fields >> pid >> start;
      watch ? void(processes[pid] = start) : void(processes.erase(pid));
    }
  }
  for (const fs::path& socket : tmux_servers) end_tmux_server(socket);
  end_processes(processes);
  for (const fs::path& path : paths) kestrel::testing::remove_tree(path);
  return 0;
}
