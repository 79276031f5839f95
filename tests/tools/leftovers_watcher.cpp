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
#include <optional>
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
  const auto left = [&] {
    std::vector<pid_t> found;
    for (const auto& [pid, start] : processes) {
      if (still_there(pid, start)) found.push_back(pid);
    }
    return found;
  };
  for (const pid_t pid : left()) ::kill(pid, SIGTERM);
  const auto end = Clock::now() + kPatience;
  while (!left().empty() && Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (const pid_t pid : left()) ::kill(pid, SIGKILL);
}

// Ends a tmux server and everything in its panes: the processes of the
// panes' sessions are killed first (again, in case one forked meanwhile),
// then the server is asked to end, and killed when it has not within a
// second. A server that does not answer is given a second, in case a test
// killed as it started one left it starting.
void end_tmux_server(const fs::path& socket) {
  std::optional<std::string> panes;
  const auto end = Clock::now() + kPatience;
  while (!(panes = command_output({"tmux", "-S", socket.string(), "list-panes", "-a", "-F",
                                   "#{pid} #{pane_pid} #{pane_dead}"},
                                  true, std::chrono::seconds(5))) &&
         Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::map<pid_t, unsigned long long> servers;
  std::set<pid_t> sessions;
  std::istringstream lines(panes.value_or(""));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    pid_t server = 0, pane = 0;
    int dead = 1;
    if (!(fields >> server >> pane >> dead) || server <= 1 || pane <= 1) continue;
    if (const auto process = running_process(server)) servers[server] = process->start;
    // A pane's session is the pane's own while its first process lives (or
    // is a zombie); once that is gone, only while no other process has taken
    // its number, as a leader of a session of its own.
    if (dead == 0 || !running_process(pane)) sessions.insert(pane);
  }
  for (int round = 0; round < 10; ++round) {
    std::vector<pid_t> left;
    for (const pid_t session : sessions) {
      for (const pid_t pid : processes_in_session(session)) left.push_back(pid);
    }
    if (left.empty()) break;
    for (const pid_t pid : left) ::kill(pid, SIGKILL);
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
    if (kind == "tmux" && watch) {
      tmux_servers.insert(what);
    } else if (kind == "tmux") {
      tmux_servers.erase(what);
    } else if (kind == "path" && watch) {
      paths.insert(what);
    } else if (kind == "path") {
      paths.erase(what);
    } else if (kind == "process") {
      std::istringstream fields(what);
      pid_t pid = 0;
      unsigned long long start = 0;
      fields >> pid >> start;
      if (watch) {
        processes[pid] = start;
      } else {
        processes.erase(pid);
      }
    }
  }
  for (const fs::path& socket : tmux_servers) end_tmux_server(socket);
  end_processes(processes);
  for (const fs::path& path : paths) kestrel::testing::remove_tree(path);
  return 0;
}
