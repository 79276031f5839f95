#include "console/folder_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <mutex>
#include <set>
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

// The links that FolderLocks of this program hold now, by device and inode:
// the lock links they took, and the break link of a takeover under way. Any
// other link that names this program is one it could not remove.
class HeldHere {
 public:
  void add(std::uint64_t device, std::uint64_t inode) {
    std::lock_guard guard(mutex_);
    held_.insert({device, inode});
  }
  void remove(std::uint64_t device, std::uint64_t inode) {
    std::lock_guard guard(mutex_);
    held_.erase({device, inode});
  }
  bool has(std::uint64_t device, std::uint64_t inode) {
    std::lock_guard guard(mutex_);
    return held_.contains({device, inode});
  }

 private:
  std::mutex mutex_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> held_;
};

HeldHere& held_here() {
  static HeldHere held;
  return held;
}

// What stands under a lock's name.
struct Seen {
  enum State {
    Free,     // nothing
    Running,  // the link of a program that runs on this machine
    Gone,     // the link of a program of this machine and boot that runs no more
    Mine,     // a link of this program's own that no FolderLock of it holds
    Unknown,  // another machine's link, or anything that cannot be told
  } state;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string text;
};

Seen look_at(int folder, const char* name) {
  struct stat info {};
  if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return Seen{Seen::Free, 0, 0, {}};
    throw last_error(std::string("cannot look at ") + name);
  }
  Seen seen{Seen::Unknown, info.st_dev, info.st_ino, {}};
  // A file of another kind in its place is nobody's lock that can be told.
  if (!S_ISLNK(info.st_mode)) return seen;
  char bytes[1024];
  const ssize_t got = ::readlinkat(folder, name, bytes, sizeof bytes);
  if (got < 0) {
    if (errno == ENOENT) return Seen{Seen::Free, 0, 0, {}};
    throw last_error(std::string("cannot read ") + name);
  }
  seen.text.assign(bytes, static_cast<std::size_t>(got));
  const auto holder = holder_in(seen.text);
  const Holder me = this_program();
  if (!holder || holder->host != me.host || me.boot.empty() || holder->boot != me.boot ||
      me.pidns.empty() || holder->pidns != me.pidns) {
    return seen;
  }
  if (holder->pid == me.pid && !me.start.empty() && holder->start == me.start) {
    seen.state = held_here().has(seen.device, seen.inode) ? Seen::Running : Seen::Mine;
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
  remove_leftovers();
}

bool FolderLock::try_lock() {
  if (flocked_ || link_inode_ != 0) return true;
  remove_leftovers();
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

std::uint64_t FolderLock::make(const char* name, const std::string& mine) {
  if (::symlinkat(mine.c_str(), folder_, name) != 0) {
    if (errno == EEXIST) return 0;
    throw last_error(std::string("cannot make ") + name);
  }
  struct stat made {};
  if (::fstatat(folder_, name, &made, AT_SYMLINK_NOFOLLOW) != 0) {
    // Made a moment ago: it goes again, by its text.
    const RuntimeError failure = last_error(std::string("cannot look at ") + name);
    remove_own({name, 0});
    throw failure;
  }
  device_ = made.st_dev;
  return made.st_ino;
}

void FolderLock::hold(Own link) {
  held_here().add(device_, link.inode);
  std::erase_if(leftovers_, [&](const Own& left) { return left.name == link.name; });
}

bool FolderLock::try_link() {
  // Nothing can change on a file system mounted read-only: no lock is needed.
  if (::faccessat(folder_, ".", W_OK, AT_EACCESS) != 0 && errno == EROFS) return true;
  const std::string mine = this_program().text();
  std::uint64_t made = make(kLock, mine);
  if (made == 0) {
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
      case Seen::Mine:
        // Its removal failed: the lock is still this program's.
        device_ = lock.device;
        made = lock.inode;
        break;
      case Seen::Gone:
        if (!remove_gone(lock.inode, lock.text, mine) || (made = make(kLock, mine)) == 0)
          return false;
        break;
    }
  }
  link_inode_ = made;
  hold({kLock, made});
  foreign_.reset();
  return true;
}

bool FolderLock::remove_gone(std::uint64_t inode, const std::string& text,
                             const std::string& mine) {
  std::uint64_t breaking = make(kBreak, mine);
  if (breaking == 0) {
    const Seen other = look_at(folder_, kBreak);
    if (other.state == Seen::Gone || other.state == Seen::Unknown) {
      check_foreign(kBreak, other.inode, other.text);
    }
    if (other.state != Seen::Mine) return false;
    // Left by a takeover of this program's whose removal failed.
    device_ = other.device;
    breaking = other.inode;
  }
  hold({kBreak, breaking});
  // The break link goes on every way out, a thrown one too.
  struct Breaking {
    FolderLock& lock;
    Own link;
    ~Breaking() {
      held_here().remove(lock.device_, link.inode);
      lock.remove_own(link);
    }
  } release{*this, {kBreak, breaking}};
  const Seen again = look_at(folder_, kLock);
  if (again.state == Seen::Gone && again.inode == inode && again.text == text &&
      ::unlinkat(folder_, kLock, 0) != 0 && errno != ENOENT) {
    throw last_error(std::string("cannot remove ") + kLock);
  }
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

void FolderLock::remove_own(Own link) {
  std::erase_if(leftovers_, [&](const Own& left) { return left.name == link.name; });
  struct stat info {};
  if (::fstatat(folder_, link.name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) leftovers_.push_back(link);
    return;
  }
  if (!S_ISLNK(info.st_mode) ||
      (link.inode != 0 && (info.st_ino != link.inode || info.st_dev != device_))) {
    return;  // not the link it made: another program's, or the player's
  }
  // Taken as it stood by another FolderLock of this program: that one's now.
  if (held_here().has(info.st_dev, info.st_ino)) return;
  char bytes[1024];
  const ssize_t got = ::readlinkat(folder_, link.name, bytes, sizeof bytes);
  if (got < 0) {
    if (errno != ENOENT) leftovers_.push_back(link);
    return;
  }
  if (std::string_view(bytes, static_cast<std::size_t>(got)) != this_program().text()) return;
  if (::unlinkat(folder_, link.name, 0) != 0 && errno != ENOENT) leftovers_.push_back(link);
}

void FolderLock::remove_leftovers() {
  const std::vector<Own> left = std::move(leftovers_);
  leftovers_.clear();
  for (const Own& link : left) remove_own(link);
}

void FolderLock::unlock() {
  if (flocked_) {
    ::flock(folder_, LOCK_UN);
    flocked_ = false;
  }
  if (link_inode_ != 0) {
    held_here().remove(device_, link_inode_);
    remove_own({kLock, link_inode_});
    link_inode_ = 0;
  }
}

}  // namespace kestrel
