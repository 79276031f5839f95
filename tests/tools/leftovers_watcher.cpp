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
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/command_output.h"
#include "support/leftovers.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using kestrel::testing::command_output;
using kestrel::testing::processes_in_session;
using kestrel::testing::running_process;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(1);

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
  std::istringstream panes(command_output({"tmux", "-S", socket.string(), "list-panes", "-a",
                                           "-F", "#{pid} #{pane_pid} #{pane_dead}"},
                                          true, std::chrono::seconds(5))
                               .value_or(""));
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
