#include "console/folder_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>
#include <utility>

#include "console/file_calls.h"

namespace kestrel {

namespace {

using file_calls::last_error;

constexpr const char* kLock = ".kestrel-lock";
constexpr const char* kBreak = ".kestrel-lock-break";
constexpr std::string_view kHeader = "kestrel lock\n";

// A small text of /proc, without its line end; empty when it cannot be read
// (no /proc, say).
std::string proc_text(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {};
  char bytes[1024];
  ssize_t got;
  do {
    got = ::read(fd, bytes, sizeof bytes);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  std::string text = got > 0 ? std::string(bytes, static_cast<std::size_t>(got)) : std::string();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// When a process started, in clock ticks since the boot; empty when that
// cannot be read.
std::string start_of(long pid) {
  const std::string stat = proc_text("/proc/" + std::to_string(pid) + "/stat");
  // The fields after the command's name, which may hold anything, from the
  // third on; the start is the 22nd.
  std::size_t at = stat.rfind(')');
  if (at == std::string::npos) return {};
  for (int field = 3;; ++field) {
    at = stat.find_first_not_of(' ', at + 1);
    if (at == std::string::npos) return {};
    const std::size_t end = stat.find(' ', at);
    if (field == 22) return stat.substr(at, end == std::string::npos ? end : end - at);
    if (end == std::string::npos) return {};
    at = end;
  }
}

// Who holds a lock: enough to tell, on the holder's own machine, whether it
// still runs.
struct Holder {
  std::string host;
  std::string boot;   // the kernel's boot id
  std::string pidns;  // the process namespace, whose process numbers these are
  long pid = 0;
  std::string start;

  std::string text() const {
    return std::string(kHeader) + "host=" + host + "\nboot=" + boot + "\npidns=" + pidns +
           "\npid=" + std::to_string(pid) + "\nstart=" + start + "\n";
  }
};

// Read anew each time: a process made by fork is another holder.
Holder this_program() {
  Holder h;
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) == 0) h.host = host;
  h.boot = proc_text("/proc/sys/kernel/random/boot_id");
  char ns[256];
  const ssize_t got = ::readlink("/proc/self/ns/pid", ns, sizeof ns);
  if (got > 0) h.pidns.assign(ns, static_cast<std::size_t>(got));
  h.pid = static_cast<long>(::getpid());
  h.start = start_of(h.pid);
  return h;
}

std::optional<Holder> holder_in(std::string_view text) {
  if (!text.starts_with(kHeader)) return std::nullopt;
  text.remove_prefix(kHeader.size());
  Holder h;
  std::string pid;
  for (auto [key, value] : {std::pair<std::string_view, std::string*>{"host=", &h.host},
                            {"boot=", &h.boot},
                            {"pidns=", &h.pidns},
                            {"pid=", &pid},
                            {"start=", &h.start}}) {
    const std::size_t end = text.find('\n');
    if (!text.starts_with(key) || end == std::string_view::npos) return std::nullopt;
    value->assign(text.substr(key.size(), end - key.size()));
    text.remove_prefix(end + 1);
  }
  const auto [end, failure] = std::from_chars(pid.data(), pid.data() + pid.size(), h.pid);
  if (!text.empty() || failure != std::errc() || end != pid.data() + pid.size() || h.pid <= 0) {
    return std::nullopt;
  }
  return h;
}

// What stands under a lock's name.
struct Seen {
  enum State {
    Free,     // nothing
    Running,  // the link of a program that runs on this machine
    Gone,     // the link of a program of this machine and boot that runs no more
    Unknown,  // another machine's link, or anything that cannot be told
  } state;
  std::uint64_t inode = 0;
  std::string text;
};

Seen look_at(int folder, const char* name) {
  struct stat info {};
  if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return Seen{Seen::Free, 0, {}};
    throw last_error(std::string("cannot look at ") + name);
  }
  Seen seen{Seen::Unknown, info.st_ino, {}};
  // A file of another kind in its place is nobody's lock that can be told.
  if (!S_ISLNK(info.st_mode)) return seen;
  char bytes[1024];
  const ssize_t got = ::readlinkat(folder, name, bytes, sizeof bytes);
  if (got < 0) {
    if (errno == ENOENT) return Seen{Seen::Free, 0, {}};
    throw last_error(std::string("cannot read ") + name);
  }
  seen.text.assign(bytes, static_cast<std::size_t>(got));
  const auto holder = holder_in(seen.text);
  const Holder me = this_program();
  if (!holder || holder->host != me.host || me.boot.empty() || holder->boot != me.boot ||
      me.pidns.empty() || holder->pidns != me.pidns) {
    return seen;
  }
  if (::kill(static_cast<pid_t>(holder->pid), 0) != 0 && errno == ESRCH) {
    seen.state = Seen::Gone;
    return seen;
  }
  // A process of that number runs: the holder, unless it started at another
  // time.
  const std::string start = start_of(holder->pid);
  const bool other = !holder->start.empty() && !start.empty() && start != holder->start;
  seen.state = other ? Seen::Gone : Seen::Running;
  return seen;
}

}  // namespace

FolderLock::FolderLock(int folder, std::chrono::milliseconds foreign_wait)
    : folder_(folder), foreign_wait_(foreign_wait) {}

FolderLock::~FolderLock() {
  unlock();
}

bool FolderLock::try_lock() {
  if (flocked_ || link_inode_ != 0) return true;
  for (;;) {
    if (::flock(folder_, LOCK_EX | LOCK_NB) == 0) {
      flocked_ = true;
      foreign_.reset();
      return true;
    }
    if (errno == EWOULDBLOCK) return false;
    if (errno != EINTR) break;
  }
  // The file system has no flock.
  return try_link();
}

bool FolderLock::try_link() {
  const std::string mine = this_program().text();
  // The link's inode, or 0 when one stands there already.
  const auto make = [&](const char* name) -> std::uint64_t {
    if (::symlinkat(mine.c_str(), folder_, name) != 0) {
      if (errno == EEXIST) return 0;
      throw last_error(std::string("cannot make ") + name);
    }
    struct stat made {};
    if (::fstatat(folder_, name, &made, AT_SYMLINK_NOFOLLOW) != 0) {
      // Made a moment ago and nobody else's to remove: it goes again.
      const RuntimeError failure = last_error(std::string("cannot look at ") + name);
      ::unlinkat(folder_, name, 0);
      throw failure;
    }
    device_ = made.st_dev;
    return made.st_ino;
  };
  // Nothing can change on a file system mounted read-only: no lock is needed.
  if (::faccessat(folder_, ".", W_OK, AT_EACCESS) != 0 && errno == EROFS) return true;
  if ((link_inode_ = make(kLock)) != 0) {
    foreign_.reset();
    return true;
  }

  const Seen lock = look_at(folder_, kLock);
  switch (lock.state) {
    case Seen::Free:
      return false;  // released meanwhile: taken at the next look
    case Seen::Running:
      foreign_.reset();
      return false;
    case Seen::Unknown:
      check_foreign(kLock, lock.inode, lock.text);
      return false;
    case Seen::Gone:
      break;
  }
  // Taken over: under the break link, which only one program at a time can
  // make, the link judged gone is removed if it is still the one that was
  // judged, and the lock is taken as usual.
  const std::uint64_t breaking = make(kBreak);
  if (breaking == 0) {
    const Seen other = look_at(folder_, kBreak);
    if (other.state == Seen::Gone || other.state == Seen::Unknown) {
      check_foreign(kBreak, other.inode, other.text);
    }
    return false;
  }
  const Seen again = look_at(folder_, kLock);
  if (again.state == Seen::Gone && again.inode == lock.inode && again.text == lock.text) {
    ::unlinkat(folder_, kLock, 0);
  }
  remove_own(kBreak, breaking);
  if ((link_inode_ = make(kLock)) == 0) return false;
  foreign_.reset();
  return true;
}

void FolderLock::check_foreign(const std::string& name, std::uint64_t inode,
                               const std::string& holder) {
  const auto now = std::chrono::steady_clock::now();
  if (!foreign_ || foreign_->name != name || foreign_->inode != inode ||
      foreign_->holder != holder) {
    foreign_ = Foreign{name, inode, holder, now};
  }
  if (now - foreign_->since < foreign_wait_) return;
  foreign_.reset();
  RuntimeError error = make_error(error::kPathFileAccessError);
  error.detail = "lock held: " + name;
  throw error;
}

void FolderLock::remove_own(const char* name, std::uint64_t inode) {
  struct stat info {};
  if (::fstatat(folder_, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode) &&
      info.st_ino == inode && info.st_dev == device_) {
    ::unlinkat(folder_, name, 0);
  }
}

void FolderLock::unlock() {
  if (flocked_) {
    ::flock(folder_, LOCK_UN);
    flocked_ = false;
  }
  if (link_inode_ != 0) {
    remove_own(kLock, link_inode_);
    link_inode_ = 0;
  }
}

}  // namespace kestrel
