#include "support/leftovers.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace kestrel::testing {

LeftoversWatcher::~LeftoversWatcher() {
  if (socket_ < 0) return;
  ::close(socket_);
  ::waitpid(pid_, nullptr, 0);
}

void LeftoversWatcher::watch_tmux_server(const std::filesystem::path& socket) {
  send('+', "tmux", socket.string());
}
void LeftoversWatcher::forget_tmux_server(const std::filesystem::path& socket) noexcept {
  forget("tmux", socket.string());
}

void LeftoversWatcher::watch_process(pid_t pid) {
  // One already gone needs no watching.
  if (const std::optional<RunningProcess> running = running_process(pid)) {
    send('+', "process", std::to_string(pid) + " " + std::to_string(running->start));
  }
}
void LeftoversWatcher::forget_process(pid_t pid) noexcept {
  forget("process", std::to_string(pid));
}

void LeftoversWatcher::watch_path(const std::filesystem::path& path) {
  send('+', "path", path.string());
}
void LeftoversWatcher::forget_path(const std::filesystem::path& path) noexcept {
  forget("path", path.string());
}

void LeftoversWatcher::send(char sign, std::string_view kind, const std::string& what) {
  if (what.find('\n') != std::string::npos) throw std::logic_error("a line break in " + what);
  const std::string line = sign + std::string(kind) + " " + what + "\n";
  const std::lock_guard<std::mutex> lock(mutex_);
  if (socket_ < 0) {
    // Nothing is watched yet, so there is nothing to forget.
    if (sign == '-') return;
    start();
  }
  for (std::size_t sent = 0; sent < line.size();) {
    // A watcher that is gone is an error, not a SIGPIPE.
    const ssize_t n = ::send(socket_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error(std::string("the leftovers watcher: ") + std::strerror(errno));
    sent += static_cast<std::size_t>(n);
  }
}

// Forgetting matters only to a watcher that is there.
void LeftoversWatcher::forget(std::string_view kind, const std::string& what) noexcept {
  try {
    send('-', kind, what);
  } catch (const std::exception&) {
  }
}

void LeftoversWatcher::start() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    throw std::runtime_error("cannot make the leftovers watcher's socket");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // In a session of its own, so that nothing sent to the test's process
  // group or terminal reaches it, with no signal blocked.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
  char program[] = KESTREL_LEFTOVERS_WATCHER;
  char* argv[] = {program, nullptr};
  const int spawned = posix_spawn(&pid_, program, &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  if (spawned != 0) {
    ::close(ends[0]);
    throw std::runtime_error(std::string("cannot start ") + program + ": " + std::strerror(spawned));
  }
  socket_ = ends[0];
}

LeftoversWatcher& leftovers() {
  // Never destroyed: the socket closes when the process ends, not before.
  static LeftoversWatcher* const watcher = new LeftoversWatcher;
  return *watcher;
}

}  // namespace kestrel::testing
