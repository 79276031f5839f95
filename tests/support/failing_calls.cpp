/*
 * Lets a test make chosen file system calls in this process fail with a chosen error, or end the
 * process, by defining openat, fstatat, pread, fsync, renameat, linkat, flock, unlinkat and fchown
 * in front of the C library's. A FailingCalls object owns the one shared rule list while it lives,
 * and its fail and end_process append rules and arm the wrappers. Each wrapper asks for a verdict
 * on the file's last path part, or on both names for rename and link. When the verdict is 0 it
 * forwards to the next definition found through dlsym.
 */
#include "support/failing_calls.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace kestrel::testing {
namespace {

// One rule: calls of `call` whose file name matches `name` are counted in `seen`, and the ones
// whose count falls in the chosen window are hit.
struct Rule {
  Call call;
  std::string name;
  int error;  // 0: end the process
  // Counted from 1; with `count` 0 the window has no end.
  int nth;
  int count;
  int seen = 0;
};

// Shared by every wrapper thread, so `rules` is only touched under `mutex`.
struct Rules {
  std::mutex mutex;
  std::vector<Rule> rules;
  // True while a FailingCalls exists; the constructor refuses a second one.
  bool alive = false;
};

Rules& rules() {
  static Rules all;
  return all;
}
// Lets wrappers skip the lock and the /proc lookup entirely until a rule has been added, and again
// once the owner is gone.
std::atomic<bool> armed{false};

// A trailing "*" turns the pattern into a prefix, so "new-*" matches "new-save" and a bare "*"
// matches every name.
bool matches(std::string_view pattern, std::string_view name) {
  if (pattern.ends_with('*')) return name.starts_with(pattern.substr(0, pattern.size() - 1));
  return name == pattern;
}

std::string_view last_part(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Recovers the name of an open descriptor from its /proc/self/fd link; an empty name when the link
// cannot be read, which only a bare "*" pattern matches.
std::string name_of_fd(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t got = ::readlink(link, path, sizeof path - 1);
  if (got <= 0) return {};
  std::string_view name = last_part(std::string_view(path, static_cast<std::size_t>(got)));
  // A file unlinked while still open shows as "name (deleted)"; dropping those 10 characters lets
  // rules still match it.
  if (name.ends_with(" (deleted)")) name.remove_suffix(10);
  return std::string(name);
}

// 0 when the call goes through; else the error it fails with. Ends the
// process for a rule that says so.
int verdict(Call call, std::string_view first, std::string_view second = {}) {
  Rules& all = rules();
  // errno is put back before returning, so the rule search leaves it as it was when the verdict
  // began.
  const int saved = errno;
  std::lock_guard lock(all.mutex);
  int error = 0;
  for (Rule& rule : all.rules) {
    if (rule.call != call) continue;
    // Rename and link pass both names, and a match on either counts.
    if (!matches(rule.name, first) && (second.empty() || !matches(rule.name, second))) continue;
    ++rule.seen;
    // Example: nth 2 and count 3 make matching calls 2, 3 and 4 fail, while call 5 goes through.
    const bool hit =
        rule.seen >= rule.nth && (rule.count == 0 || rule.seen < rule.nth + rule.count);
    // The first rule hit, in the order the rules were added, decides the error, yet later matching
    // rules still count this call in `seen`.
    if (!hit || error != 0) continue;
    // An end rule ends the process only when no earlier rule has already chosen an error for this
    // call.
    if (rule.error == 0) ::_exit(137);
    error = rule.error;
  }
  errno = saved;
  return error;
}

int verdict_on_fd(Call call, int fd) {
  if (!armed.load(std::memory_order_acquire)) return 0;
  return verdict(call, name_of_fd(fd));
}

int verdict_on_path(Call call, const char* path, const char* second = nullptr) {
  if (!armed.load(std::memory_order_acquire)) return 0;
  return verdict(call, last_part(path), second != nullptr ? last_part(second) : std::string_view());
}

template <typename Function>
Function next(const char* name) {
  // RTLD_NEXT finds the definition after this one, the C library's; each wrapper caches it in a
  // function-local static on its first use.
  void* found = ::dlsym(RTLD_NEXT, name);
  if (found == nullptr) ::_exit(125);
  return reinterpret_cast<Function>(found);
}

}  // namespace

FailingCalls::FailingCalls() {
  std::lock_guard lock(rules().mutex);
  if (rules().alive) throw std::logic_error("only one FailingCalls at a time");
  rules().alive = true;
}

FailingCalls::~FailingCalls() {
  // Disarmed before the rules are cleared, so a call from another thread sees either no rules or
  // the whole list.
  armed.store(false, std::memory_order_release);
  std::lock_guard lock(rules().mutex);
  rules().rules.clear();
  rules().alive = false;
}

// Arming happens after the rule is in the list, so an armed wrapper never finds it missing.
FailingCalls& FailingCalls::fail(Call call, std::string name, int error, int nth, int count) {
  std::lock_guard lock(rules().mutex);
  rules().rules.push_back({call, std::move(name), error, nth, count});
  armed.store(true, std::memory_order_release);
  return *this;
}

FailingCalls& FailingCalls::end_process(Call call, std::string name, int nth) {
  std::lock_guard lock(rules().mutex);
  rules().rules.push_back({call, std::move(name), 0, nth, 1});
  armed.store(true, std::memory_order_release);
  return *this;
}

}  // namespace kestrel::testing

// The calls themselves, in front of the C library's.

using kestrel::testing::Call;

extern "C" {

int openat(int folder, const char* path, int flags, ...) {
  mode_t mode = 0;
  // The mode argument exists only for O_CREAT or O_TMPFILE; O_TMPFILE shares bits with
  // O_DIRECTORY, so its whole mask is compared to avoid reading a missing argument on a plain
  // directory open.
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, unsigned));
    va_end(args);
  }
  if (const int error = kestrel::testing::verdict_on_path(Call::Open, path)) {
    errno = error;
    return -1;
  }
  // The mode is passed along even when it was not read; it is then 0.
  static const auto real = kestrel::testing::next<int (*)(int, const char*, int, ...)>("openat");
  return real(folder, path, flags, mode);
}

int fstatat(int folder, const char* path, struct stat* info, int flags) {
  if (const int error = kestrel::testing::verdict_on_path(Call::Look, path)) {
    errno = error;
    return -1;
  }
  static const auto real =
      kestrel::testing::next<int (*)(int, const char*, struct stat*, int)>("fstatat");
  return real(folder, path, info, flags);
}

ssize_t pread(int fd, void* data, size_t size, off_t at) {
  if (const int error = kestrel::testing::verdict_on_fd(Call::Read, fd)) {
    errno = error;
    return -1;
  }
  static const auto real = kestrel::testing::next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  return real(fd, data, size, at);
}

int fsync(int fd) {
  if (const int error = kestrel::testing::verdict_on_fd(Call::Sync, fd)) {
    errno = error;
    return -1;
  }
  static const auto real = kestrel::testing::next<int (*)(int)>("fsync");
  return real(fd);
}

int renameat(int from_folder, const char* from, int to_folder, const char* to) {
  if (const int error = kestrel::testing::verdict_on_path(Call::Rename, from, to)) {
    errno = error;
    return -1;
  }
  static const auto real =
      kestrel::testing::next<int (*)(int, const char*, int, const char*)>("renameat");
  return real(from_folder, from, to_folder, to);
}

int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags) {
  if (const int error = kestrel::testing::verdict_on_path(Call::Link, from, to)) {
    errno = error;
    return -1;
  }
  static const auto real =
      kestrel::testing::next<int (*)(int, const char*, int, const char*, int)>("linkat");
  return real(from_folder, from, to_folder, to, flags);
}

int flock(int fd, int operation) {
  if (const int error = kestrel::testing::verdict_on_fd(Call::Lock, fd)) {
    errno = error;
    return -1;
  }
  static const auto real = kestrel::testing::next<int (*)(int, int)>("flock");
  return real(fd, operation);
}

int unlinkat(int folder, const char* path, int flags) {
  if (const int error = kestrel::testing::verdict_on_path(Call::Unlink, path)) {
    errno = error;
    return -1;
  }
  static const auto real = kestrel::testing::next<int (*)(int, const char*, int)>("unlinkat");
  return real(folder, path, flags);
}

int fchown(int fd, uid_t owner, gid_t group) {
  if (const int error = kestrel::testing::verdict_on_fd(Call::Chown, fd)) {
    errno = error;
    return -1;
  }
  static const auto real = kestrel::testing::next<int (*)(int, uid_t, gid_t)>("fchown");
  return real(fd, owner, group);
}

}  // extern "C"
