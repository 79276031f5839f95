#include "frontend/terminal/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <thread>

namespace kestrel::terminal_signals {

namespace {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handlers need atomics that never lock");

// The signals whose default is to end the program, taken as the close request.
// SIGPIPE and SIGXFSZ are not among them: the program ignores both, so that
// the write that raised them fails and is handled.
constexpr int kCloseSignals[] = {
    SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
    SIGXCPU,
};

// The signals of a crash, or of a program told to crash.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

constexpr int kSignalCount = NSIG;

std::atomic<int> g_wake_fd{-1};
// The handlers between their look at `g_wake_fd` and the end of their write
// to it: the pipe stays open until there are none.
std::atomic<int> g_waking{0};
std::atomic<bool> g_close_requested{false};
std::atomic<bool> g_resized{false};

// What each caught signal did before, to put back.
struct sigaction g_before[kSignalCount];
bool g_caught[kSignalCount];

// What a crash gives back, written before `g_restore_armed` is set.
struct Restore {
  int fd = -1;
  termios settings{};
  char text[512];
  std::size_t length = 0;
};
Restore g_restore;
std::atomic<bool> g_restore_armed{false};

// How big an alternate stack is: the handler needs little, but it may go on
// to the handler that was there before, and a lazily bound call into the C
// library takes a few kilobytes of its own.
constexpr std::size_t kAlternateStackBytes = 64 * 1024;

// The calling thread's alternate stack while the thread runs, unless it had
// one already.
class AlternateStack {
 public:
  AlternateStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
    const std::size_t size =
        std::max<std::size_t>(kAlternateStackBytes, static_cast<std::size_t>(SIGSTKSZ));
    auto memory = std::make_unique<char[]>(size);
    stack_t ours{};
    ours.ss_sp = memory.get();
    ours.ss_size = size;
    if (sigaltstack(&ours, nullptr) == 0) memory_ = std::move(memory);
  }
  ~AlternateStack() {
    if (memory_ == nullptr) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
  }
  AlternateStack(const AlternateStack&) = delete;
  AlternateStack& operator=(const AlternateStack&) = delete;

 private:
  std::unique_ptr<char[]> memory_;
};

void wake_main_thread() {
  ++g_waking;
  if (const int fd = g_wake_fd.load(); fd >= 0) {
    const char byte = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
  }
  --g_waking;
}

void on_close_signal(int) {
  const int saved_errno = errno;
  g_close_requested = true;
  wake_main_thread();
  errno = saved_errno;
}

void on_resize_signal(int) {
  const int saved_errno = errno;
  g_resized = true;
  wake_main_thread();
  errno = saved_errno;
}

// Only calls that are safe in a signal handler.
void give_terminal_back() {
  if (!g_restore_armed.exchange(false)) return;
  const char* text = g_restore.text;
  std::size_t left = g_restore.length;
  while (left > 0) {
    const ssize_t written = ::write(g_restore.fd, text, left);
    if (written > 0) {
      text += written;
      left -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno != EINTR) {
      break;
    }
  }
  tcsetattr(g_restore.fd, TCSADRAIN, &g_restore.settings);
  // The other threads run on until the end, which a debugging runtime may
  // put off while it writes its report: what they draw goes nowhere.
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd >= 0) {
    dup2(null_fd, g_restore.fd);
    ::close(null_fd);
  }
}

void on_crash_signal(int signal, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  give_terminal_back();
  // A fault goes on to whatever caught it before us (a debugging runtime,
  // say), with what the processor reported. A signal that was sent, or a
  // fault nothing else catches, ends the program as it would have without us.
  const struct sigaction& before = g_before[signal];
  const bool fault = info != nullptr && info->si_code > 0;
  if (fault && (before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr) {
    before.sa_sigaction(signal, info, context);
  } else if (fault && before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(signal);
  } else {
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    sigaction(signal, &usual, nullptr);
    // Blocked until this handler returns, then delivered.
    raise(signal);
  }
  errno = saved_errno;
}

// Catches `signal` unless it was ignored when the program started.
void catch_signal(int signal, const struct sigaction& action) {
  if (sigaction(signal, nullptr, &g_before[signal]) != 0) return;
  if ((g_before[signal].sa_flags & SA_SIGINFO) == 0 && g_before[signal].sa_handler == SIG_IGN) {
    return;
  }
  g_caught[signal] = sigaction(signal, &action, nullptr) == 0;
}

}  // namespace

void give_this_thread_a_stack() {
  thread_local AlternateStack stack;
}

void catch_all(int wake_fd) {
  give_this_thread_a_stack();
  g_wake_fd = wake_fd;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = on_close_signal;
  for (const int signal : kCloseSignals) catch_signal(signal, action);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) catch_signal(signal, action);

  action.sa_handler = on_resize_signal;
  catch_signal(SIGWINCH, action);

  // On the thread's alternate stack, so that a stack overflow can still give
  // the terminal back.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  action.sa_sigaction = on_crash_signal;
  for (const int signal : kCrashSignals) catch_signal(signal, action);
}

void release_all() {
  for (int signal = 1; signal < kSignalCount; ++signal) {
    if (!g_caught[signal]) continue;
    sigaction(signal, &g_before[signal], nullptr);
    g_caught[signal] = false;
  }
  // A handler that came before may still be running on another thread. One
  // that looks at the pipe after this sees none; one that looked before is
  // counted in `g_waking` before it looked, and is waited for.
  g_wake_fd = -1;
  while (g_waking.load() != 0) std::this_thread::yield();
}

void prepare_restore(int fd, const termios& settings, std::string_view text) {
  g_restore_armed = false;
  g_restore.fd = fd;
  g_restore.settings = settings;
  g_restore.length = std::min(text.size(), sizeof g_restore.text);
  std::memcpy(g_restore.text, text.data(), g_restore.length);
  g_restore_armed = true;
}

void forget_restore() {
  g_restore_armed = false;
}

bool take_close_request() {
  return g_close_requested.exchange(false);
}

bool take_resize() {
  return g_resized.exchange(false);
}

}  // namespace kestrel::terminal_signals
