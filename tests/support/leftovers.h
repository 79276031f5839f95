#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// What a test starts or makes ends with the test's process, however that
// process ends, a kill at ctest's time limit included.
namespace kestrel::testing {

// A watcher of what to end and remove: a process of its own
// (tests/tools/leftovers_watcher.cpp), started by the first watch, in a
// session of its own. It reads lines from a socket whose other end only this
// object holds (closed on exec, so that no program a test starts keeps it).
// When that end closes, as this goes away or as the process ends, the
// watcher ends what it was told of and not told to forget since: first the
// tmux servers, each with every process of the sessions of its live panes,
// then the processes, each checked by its start to be the one named (SIGTERM,
// and SIGKILL a second later), and last it removes the files and folders. It
// touches nothing else: never another test's.
//
// Each watch throws when it cannot tell the watcher; a forget never throws.
class LeftoversWatcher {
 public:
  LeftoversWatcher() = default;
  // Lets the watcher do its work, and waits until it has.
  ~LeftoversWatcher();
  LeftoversWatcher(const LeftoversWatcher&) = delete;
  LeftoversWatcher& operator=(const LeftoversWatcher&) = delete;

  // A tmux server, by its socket, named before the server starts.
  void watch_tmux_server(const std::filesystem::path& socket);
  void forget_tmux_server(const std::filesystem::path& socket) noexcept;
  // A process the test started.
  void watch_process(pid_t pid);
  void forget_process(pid_t pid) noexcept;
  // A file or a folder, with everything in it.
  void watch_path(const std::filesystem::path& path);
  void forget_path(const std::filesystem::path& path) noexcept;

 private:
  // Sends one line: "+" to watch or "-" to forget, a kind and what.
  void send(char sign, std::string_view kind, const std::string& what);
  void forget(std::string_view kind, const std::string& what) noexcept;
  void start();

  std::mutex mutex_;
  int socket_ = -1;
  pid_t pid_ = -1;
};

// The test process's own watcher, which does its work only when the process
// has ended; processes forked from this one share it.
LeftoversWatcher& leftovers();

// A running process as /proc shows it: its session, and when it started, in
// clock ticks after the machine's boot, which tells it from a later process
// given the same id.
struct RunningProcess {
  pid_t session;
  unsigned long long start;
};

// Nothing once the process is gone or only a zombie.
inline std::optional<RunningProcess> running_process(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  // The fields after the name, which ends with the last ')': the state (3),
  // the session (6) and the start (22).
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(name_end + 1));
  char state = 0;
  RunningProcess process{};
  std::string skipped;
  fields >> state >> skipped >> skipped >> process.session;
  for (int field = 7; field < 22; ++field) fields >> skipped;
  if (!(fields >> process.start) || state == 'Z' || state == 'X') return std::nullopt;
  return process;
}

// The running processes of a session.
inline std::vector<pid_t> processes_in_session(pid_t session) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    const std::optional<RunningProcess> process = running_process(pid);
    if (process && process->session == session) found.push_back(pid);
  }
  return found;
}

}  // namespace kestrel::testing
