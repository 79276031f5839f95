#include "console/work_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <random>
#include <set>
#include <utility>

#include "console/file_calls.h"

namespace kestrel {

namespace {

using file_calls::is_usable_name;
using file_calls::last_error;
using file_calls::open_at;

constexpr const char* kWorkFolder = ".kestrel-work";
constexpr std::string_view kNewPrefix = "new-";
constexpr std::string_view kOldPrefix = "old-";
constexpr std::string_view kDraftPrefix = "draft-";
constexpr std::string_view kListPrefix = "list-";
// What an earlier version of the game left there: a list being written, and
// a committed list ("commit") in a form that carries neither its length nor
// a check, so that it cannot be told whole.
constexpr std::string_view kEarlierDraftPrefix = "commit-";
constexpr std::string_view kEarlierList = "commit";
constexpr std::size_t kRandomLength = 6;
constexpr std::string_view kAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string work_file_name(std::string_view prefix) {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string name(prefix);
  for (std::size_t i = 0; i < kRandomLength; ++i) name += kAlphabet[pick(generator)];
  return name;
}

bool is_work_file_name(std::string_view name, std::string_view prefix) {
  return name.size() == prefix.size() + kRandomLength && name.starts_with(prefix) &&
         name.substr(prefix.size()).find_first_not_of(kAlphabet) == std::string_view::npos;
}

// How the player sees a name of the work folder.
std::string in_work(std::string_view name) {
  return std::string(kWorkFolder) + "/" + std::string(name);
}

// A new file in the work folder under a fresh name made by `prefix`.
std::pair<std::string, int> create_work_file(int work, std::string_view prefix, mode_t mode) {
  for (int attempt = 0;; ++attempt) {
    std::string name = work_file_name(prefix);
    const int fd = open_at(work, name, O_RDWR | O_CREAT | O_EXCL, mode);
    if (fd >= 0) return {std::move(name), fd};
    if (errno != EEXIST || attempt == 100) throw last_error(FileMode::Output);
  }
}

// A work file that is not kept: closed and gone.
void remove_work_file(int work, const std::string& name, int fd) {
  ::close(fd);
  ::unlinkat(work, name.c_str(), 0);
}

bool rename_twice(int from_folder, const std::string& from, int to_folder, const std::string& to) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (::renameat(from_folder, from.c_str(), to_folder, to.c_str()) == 0) return true;
  }
  return false;
}

// The list of a commit.

// One new file of a committed piece.
struct Entry {
  std::string fresh;   // its name in the work folder
  std::string target;  // the name it takes in the program's folder
  std::string old;     // the old file's second name, empty when there was none
  std::uint64_t fresh_inode = 0;
  std::uint64_t old_inode = 0;
};

// "kestrel list 1", then for each entry its five fields, each ended by a NUL
// byte (the inode numbers in decimal), then "end", the length of the entries
// and an FNV-1a checksum of everything before the end line, in hex.
constexpr std::string_view kListHeader = "kestrel list 1\n";
constexpr std::string_view kEndMark = "end ";
constexpr std::size_t kLengthDigits = 8;
constexpr std::size_t kChecksumDigits = 16;
constexpr std::size_t kEndLineSize = kEndMark.size() + kLengthDigits + 1 + kChecksumDigits + 1;
// No list of the game's comes near this, whatever its names; a file larger
// than this in a list's place is not read.
constexpr std::size_t kMaxListSize = 8192;

std::uint64_t checksum(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3u;
  }
  return hash;
}

std::string hex(std::uint64_t value, std::size_t digits) {
  std::string text(digits, '0');
  for (std::size_t i = digits; i-- > 0; value >>= 4) text[i] = "0123456789abcdef"[value & 15];
  return text;
}

std::string list_bytes(const std::vector<Entry>& entries) {
  std::string body;
  for (const Entry& e : entries) {
    for (const std::string& field :
         {e.fresh, e.target, e.old, std::to_string(e.fresh_inode), std::to_string(e.old_inode)}) {
      body += field;
      body += '\0';
    }
  }
  std::string list = std::string(kListHeader) + body;
  list += std::string(kEndMark) + hex(body.size(), kLengthDigits) + " " +
          hex(checksum(list), kChecksumDigits) + "\n";
  return list;
}

std::optional<std::uint64_t> number_in(std::string_view text, int base) {
  std::uint64_t value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || failure != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

// The entries of a whole and valid list; nothing for anything else.
std::optional<std::vector<Entry>> parse_list(std::string_view bytes) {
  if (bytes.size() < kListHeader.size() + kEndLineSize || !bytes.starts_with(kListHeader)) {
    return std::nullopt;
  }
  const std::string_view signed_part = bytes.substr(0, bytes.size() - kEndLineSize);
  const std::string_view end_line = bytes.substr(signed_part.size());
  const std::string_view body = signed_part.substr(kListHeader.size());
  if (!end_line.starts_with(kEndMark) || end_line[kEndMark.size() + kLengthDigits] != ' ' ||
      end_line.back() != '\n') {
    return std::nullopt;
  }
  const auto length = number_in(end_line.substr(kEndMark.size(), kLengthDigits), 16);
  const auto sum =
      number_in(end_line.substr(kEndMark.size() + kLengthDigits + 1, kChecksumDigits), 16);
  if (!length || *length != body.size() || !sum || *sum != checksum(signed_part))
    return std::nullopt;

  std::vector<std::string_view> fields;
  for (std::size_t from = 0; from < body.size();) {
    const std::size_t end = body.find('\0', from);
    if (end == std::string_view::npos) return std::nullopt;
    fields.push_back(body.substr(from, end - from));
    from = end + 1;
  }
  constexpr std::size_t kFields = 5;
  if (fields.empty() || fields.size() % kFields != 0) return std::nullopt;
  std::vector<Entry> entries;
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < fields.size(); i += kFields) {
    const auto fresh_inode = number_in(fields[i + 3], 10);
    const auto old_inode = number_in(fields[i + 4], 10);
    const bool has_old = !fields[i + 2].empty();
    if (!is_work_file_name(fields[i], kNewPrefix) || !is_usable_name(fields[i + 1]) ||
        fields[i + 1] == kWorkFolder ||
        (has_old && !is_work_file_name(fields[i + 2], kOldPrefix)) || !fresh_inode ||
        *fresh_inode == 0 || !old_inode || (*old_inode != 0) != has_old) {
      return std::nullopt;
    }
    // Each name once.
    for (const std::string_view name : {fields[i], fields[i + 1], fields[i + 2]}) {
      if (!name.empty() && !names.insert(name).second) return std::nullopt;
    }
    entries.push_back({std::string(fields[i]), std::string(fields[i + 1]),
                       std::string(fields[i + 2]), *fresh_inode, *old_inode});
  }
  return entries;
}

RuntimeError damaged_list(std::string_view name) {
  RuntimeError error = make_error(error::kPathFileAccessError);
  error.detail = "damaged list " + in_work(name);
  return error;
}

// The bytes of a list, read whole; nothing when there are more than a list
// can hold, which are not read. What keeps them from being read is thrown.
std::optional<std::string> read_list(int work, const std::string& name) {
  const std::string detail = "cannot read " + in_work(name);
  const int fd = open_at(work, name, O_RDONLY);
  if (fd < 0) throw last_error(detail);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const RuntimeError failure = last_error(detail);
    ::close(fd);
    throw failure;
  }
  std::string bytes;
  if (S_ISREG(info.st_mode) && info.st_size <= static_cast<off_t>(kMaxListSize)) {
    bytes.resize(kMaxListSize + 1);
    try {
      bytes.resize(file_calls::read_at(fd, bytes.data(), bytes.size(), 0));
    } catch (RuntimeError& failure) {
      ::close(fd);
      failure.detail = detail;
      throw;
    }
  }
  ::close(fd);
  if (bytes.empty() || bytes.size() > kMaxListSize) return std::nullopt;
  return bytes;
}

// What stands under a name, never through a link; nothing when there is
// nothing. A look that fails for any other reason is thrown.
std::optional<struct stat> look(int folder, const std::string& name, const std::string& shown) {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return info;
  if (errno == ENOENT) return std::nullopt;
  throw last_error("cannot look at " + shown);
}

RuntimeError in_the_way(std::string_view target) {
  RuntimeError error = make_error(error::kPathFileAccessError);
  error.detail = "in the way: " + std::string(target);
  return error;
}

// Where an entry's new contents are: waiting in the work folder, in place,
// or gone (put back, or never to be placed). Only the new file, the old one
// (both by inode, on the program folder's device) or nothing may stand in the
// target's place: anything else was put there since, and is never replaced
// or removed.
enum class Where { Waiting, Placed, Gone };

Where locate(int folder, int work, std::uint64_t device, const Entry& e, std::string_view list) {
  const auto target = look(folder, e.target, e.target);
  const auto is = [&](std::uint64_t inode) {
    return inode != 0 && S_ISREG(target->st_mode) && target->st_dev == device &&
           target->st_ino == inode;
  };
  if (target && is(e.fresh_inode)) return Where::Placed;
  if (target && !is(e.old_inode)) throw in_the_way(e.target);
  const auto fresh = look(work, e.fresh, in_work(e.fresh));
  if (!fresh) return Where::Gone;
  // Not the file that the list was made for.
  if (!S_ISREG(fresh->st_mode) || fresh->st_dev != device || fresh->st_ino != e.fresh_inode) {
    throw damaged_list(list);
  }
  return Where::Waiting;
}

// Puts an entry's old file back in place of its new contents, or removes the
// new contents where there was no old file.
bool put_back(int folder, int work, const Entry& e) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int done = e.old.empty() ? ::unlinkat(folder, e.target.c_str(), 0)
                                   : ::renameat(work, e.old.c_str(), folder, e.target.c_str());
    if (done == 0) return true;
  }
  return false;
}

enum class Settled { Forward, Back, Stuck };
struct Settling {
  Settled how;
  // Why it went back, or is stuck.
  std::optional<RuntimeError> why;
};

// Carries a committed piece forward: every new file in its place; or, where
// that is refused or some new contents are gone, back: every old file in its
// place. Stuck when neither can be done; what was done stays done, so that
// a later try starts from the files as they are.
Settling settle(int folder, int work, const std::vector<Entry>& entries,
                std::vector<Where>& where) {
  std::optional<RuntimeError> refused;
  if (std::find(where.begin(), where.end(), Where::Gone) == where.end()) {
    for (std::size_t i = 0; i < entries.size() && !refused; ++i) {
      if (where[i] != Where::Waiting) continue;
      if (rename_twice(work, entries[i].fresh, folder, entries[i].target)) {
        where[i] = Where::Placed;
      } else {
        refused = last_error(FileMode::Output);
      }
    }
    if (!refused) return {Settled::Forward, std::nullopt};
  }
  for (std::size_t i = entries.size(); i-- > 0;) {
    if (where[i] != Where::Placed) continue;
    if (!put_back(folder, work, entries[i])) {
      return {Settled::Stuck, refused ? *refused : last_error(FileMode::Output)};
    }
    where[i] = Where::Gone;
  }
  return {Settled::Back, refused};
}

// What a settled piece leaves in the work folder goes. New files that did
// not take their places go first, so that from then on the list can only be
// carried back; then, once the program's folder is on the disk as it now
// stands, the list; and last the old files' second names, which only the list
// needed. When that sync fails or the list cannot be removed, the list and
// the second names stay for the next program to settle again, and the
// failure is given.
std::optional<RuntimeError> tidy(int folder, int work, const std::vector<Entry>& entries,
                                 const std::string& list, bool sync) {
  for (const Entry& e : entries) ::unlinkat(work, e.fresh.c_str(), 0);
  if ((sync && ::fsync(folder) != 0) ||
      (::unlinkat(work, list.c_str(), 0) != 0 && errno != ENOENT)) {
    return last_error("cannot finish " + in_work(list));
  }
  for (const Entry& e : entries) {
    if (!e.old.empty()) ::unlinkat(work, e.old.c_str(), 0);
  }
  if (sync) ::fsync(work);
  return std::nullopt;
}

// Every name in the work folder; false, with errno, when it cannot be read.
bool names_in(int work, std::vector<std::string>& names) {
  const int listing = open_at(work, ".", O_RDONLY | O_DIRECTORY);
  if (listing < 0) return false;
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    const int err = errno;
    ::close(listing);
    errno = err;
    return false;
  }
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    names.emplace_back(entry->d_name);
    errno = 0;
  }
  const int err = errno;
  ::closedir(dir);
  errno = err;
  return err == 0;
}

}  // namespace

WorkFolder::WorkFolder(int folder, bool sync) : folder_(folder), sync_(sync) {}

WorkFolder::~WorkFolder() {
  discard();
  close();
}

void WorkFolder::sync(int fd) const {
  if (sync_ && fd >= 0) ::fsync(fd);
}

int WorkFolder::open_or_make() {
  if (fd_ >= 0) return fd_;
  fd_ = open_at(folder_, kWorkFolder, O_RDONLY | O_DIRECTORY);
  if (fd_ < 0 && errno == ENOENT) {
    // Private; but shared with the program folder's group where that folder
    // is shared with it (group-writable, or setgid), and, when made by root,
    // the folder owner's.
    struct stat folder {};
    if (::fstat(folder_, &folder) != 0) throw last_error(FileMode::Output);
    const bool shared = (folder.st_mode & (S_IWGRP | S_ISGID)) != 0;
    const mode_t mode = S_IRWXU | (shared ? folder.st_mode & (S_IRWXG | S_ISGID) : 0);
    if (::mkdirat(folder_, kWorkFolder, mode) != 0 && errno != EEXIST) {
      throw last_error(FileMode::Output);
    }
    fd_ = open_at(folder_, kWorkFolder, O_RDONLY | O_DIRECTORY);
    if (fd_ >= 0) {
      // Only root may give it away; anyone else keeps it. Root that cannot
      // give it to the folder's owner commits nothing there that the owner
      // could not finish.
      if (::fchown(fd_, folder.st_uid, folder.st_gid) != 0 && ::geteuid() == 0 && !unfit_) {
        unfit_ = last_error(FileMode::Output);
      }
      ::fchmod(fd_, mode);
    }
  }
  if (fd_ >= 0) return fd_;
  // A link, or something that is not a folder, in its place.
  if (errno == ELOOP || errno == ENOTDIR) throw make_error(error::kPathFileAccessError);
  throw last_error(FileMode::Output);
}

void WorkFolder::close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  // Gone when nothing is left in it, so that the folder holds only the
  // player's files between pieces of work.
  ::unlinkat(folder_, kWorkFolder, AT_REMOVEDIR);
}

std::optional<RuntimeError> WorkFolder::refusal(std::string_view name) const {
  if (refuse_all_) return refuse_all_;
  const auto found = refused_.find(name);
  if (found != refused_.end()) return found->second;
  return std::nullopt;
}

void WorkFolder::recover() {
  refuse_all_.reset();
  refused_.clear();
  if (fd_ < 0) fd_ = open_at(folder_, kWorkFolder, O_RDONLY | O_DIRECTORY);
  const int work = fd_;
  if (work < 0) {
    // None; or a link or a file of the player's in its place, which holds
    // nothing of the game's. Anything else that keeps it closed may hide a
    // commit.
    if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR) {
      refuse_all_ = last_error(std::string("cannot open ") + kWorkFolder);
    }
    return;
  }
  std::vector<std::string> names;
  if (!names_in(work, names)) {
    refuse_all_ = last_error(std::string("cannot read ") + kWorkFolder);
    return;
  }
  std::sort(names.begin(), names.end());
  if (std::find(names.begin(), names.end(), kEarlierList) != names.end()) {
    refuse_all_ = make_error(error::kPathFileAccessError);
    refuse_all_->detail = "unchecked list " + in_work(kEarlierList);
    return;
  }

  // The program folder's device: the game's files in it, and those of the
  // work folder, are on it.
  struct stat folder {};
  if (::fstat(folder_, &folder) != 0) {
    refuse_all_ = last_error("cannot look at the game's folder");
    return;
  }

  // Each list that stays, and its files, which stay with it.
  std::set<std::string, std::less<>> kept;
  for (const std::string& name : names) {
    if (!is_work_file_name(name, kListPrefix)) continue;
    std::optional<std::vector<Entry>> entries;
    try {
      if (const auto bytes = read_list(work, name)) entries = parse_list(*bytes);
    } catch (const RuntimeError& failure) {
      refuse_all_ = failure;
      return;
    }
    if (!entries) {
      refuse_all_ = damaged_list(name);
      return;
    }
    std::optional<RuntimeError> stays;
    try {
      std::vector<Where> where;
      for (const Entry& e : *entries) {
        where.push_back(locate(folder_, work, folder.st_dev, e, name));
      }
      const Settling settling = settle(folder_, work, *entries, where);
      if (settling.how == Settled::Stuck) {
        stays = settling.why;
        stays->detail = "cannot finish " + in_work(name);
      }
    } catch (const RuntimeError& failure) {
      stays = failure;
    }
    if (!stays) stays = tidy(folder_, work, *entries, name, sync_);
    if (!stays) continue;
    // Its files are refused for as long as it stays, so that no piece
    // writes over what it may yet have to carry forward or back.
    kept.insert(name);
    for (const Entry& e : *entries) {
      refused_.emplace(e.target, *stays);
      kept.insert(e.fresh);
      kept.insert(e.old);
    }
  }

  // What no list that stays names: the files of pieces that were never
  // committed, and any that a settled list left behind.
  for (const std::string& name : names) {
    const bool ours = is_work_file_name(name, kNewPrefix) || is_work_file_name(name, kOldPrefix) ||
                      is_work_file_name(name, kDraftPrefix) ||
                      is_work_file_name(name, kEarlierDraftPrefix);
    if (ours && !kept.contains(name)) ::unlinkat(work, name.c_str(), 0);
  }
}

int WorkFolder::add(const std::string& target, const OldFileInfo* old) {
  const int work = open_or_make();
  // Made with its owner's permissions alone, so that nobody else can open
  // it before its owner and group are settled; a file that is new to the
  // folder is made as any new file is.
  const mode_t made = old != nullptr ? (old->mode & S_IRWXU) : 0644;
  auto [name, fd] = create_work_file(work, kNewPrefix, made);
  if (old != nullptr) {
    // The old file's owner and group where this program may give them (as
    // root); else its group where that is allowed; else this program's own.
    if (::fchown(fd, old->uid, old->gid) != 0) {
      // Root that cannot give the file back to its owner does not replace
      // it, since the owner could not open the new one: the piece fails at
      // its commit, with one error box.
      if (::geteuid() == 0) {
        if (!unfit_) unfit_ = last_error(FileMode::Output);
      } else if (::fchown(fd, static_cast<uid_t>(-1), old->gid) != 0) {
        // Made by another user, the new file is that user's.
      }
    }
    // The old permissions, but that a group the file could not keep gets
    // none, and setuid is never given; the system may drop setgid too.
    struct stat now {};
    mode_t mode = old->mode & 07777 & ~static_cast<mode_t>(S_ISUID);
    const bool same_group = ::fstat(fd, &now) == 0 && now.st_gid == old->gid;
    if (!same_group) mode &= ~static_cast<mode_t>(S_IRWXG | S_ISGID);
    if (::fchmod(fd, mode) != 0) {
      const RuntimeError failure = last_error(FileMode::Output);
      remove_work_file(work, name, fd);
      throw failure;
    }
  }
  files_.push_back({target, std::move(name), fd});
  return fd;
}

int WorkFolder::find(std::string_view target) const {
  for (const NewFile& file : files_) {
    if (file.target == target) return file.fd;
  }
  return -1;
}

void WorkFolder::drop(std::string_view target) {
  for (auto file = files_.begin(); file != files_.end(); ++file) {
    if (file->target != target) continue;
    remove_work_file(fd_, file->name, file->fd);
    files_.erase(file);
    return;
  }
}

void WorkFolder::discard() {
  for (const NewFile& file : files_) remove_work_file(fd_, file.name, file.fd);
  files_.clear();
  unfit_.reset();
}

void WorkFolder::commit() {
  if (files_.empty()) return;
  try {
    if (unfit_) throw *unfit_;
    // Every new file on the disk before the commit, so that a crash leaves
    // each one either missing or whole.
    for (const NewFile& file : files_) {
      if (sync_ && ::fsync(file.fd) != 0) throw last_error(FileMode::Output);
    }
    if (files_.size() == 1) {
      // One rename replaces one file at once: it is the commit.
      const NewFile& file = files_.front();
      if (!rename_twice(fd_, file.name, folder_, file.target)) throw last_error(FileMode::Output);
      ::close(file.fd);
      files_.clear();
      sync(folder_);
      return;
    }
    commit_several(fd_);
  } catch (...) {
    discard();
    throw;
  }
}

void WorkFolder::commit_several(int work) {
  std::vector<Entry> entries;
  std::vector<std::string> links;
  std::string list_name;
  try {
    for (const NewFile& file : files_) {
      Entry& e = entries.emplace_back(Entry{file.name, file.target, {}, 0, 0});
      struct stat made {};
      if (::fstat(file.fd, &made) != 0) throw last_error(FileMode::Output);
      e.fresh_inode = made.st_ino;
      // A second name for the old file, so that it can be put back; a file
      // that cannot be given one cannot be replaced safely.
      for (int attempt = 0; e.old.empty(); ++attempt) {
        std::string old = work_file_name(kOldPrefix);
        if (::linkat(folder_, file.target.c_str(), work, old.c_str(), 0) == 0) {
          links.push_back(old);
          e.old = std::move(old);
        } else if (errno == ENOENT) {
          break;  // nothing there yet
        } else if (errno != EEXIST || attempt == 100) {
          throw last_error(FileMode::Output);
        }
      }
      if (!e.old.empty()) {
        struct stat old {};
        if (::fstatat(work, e.old.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
          throw last_error(FileMode::Output);
        }
        e.old_inode = old.st_ino;
      }
    }
    const std::string list = list_bytes(entries);
    if (list.size() > kMaxListSize) throw make_error(error::kTooManyFiles);
    // Readable by whoever may finish it: the work folder's owner and group.
    struct stat folder {};
    if (::fstat(work, &folder) != 0) throw last_error(FileMode::Output);
    const mode_t mode = S_IRUSR | S_IWUSR | ((folder.st_mode & S_IRGRP) != 0 ? S_IRGRP : 0);
    auto [draft, fd] = create_work_file(work, kDraftPrefix, mode);
    try {
      if (::fchown(fd, folder.st_uid, folder.st_gid) != 0) {
        // Root commits only what the work folder's owner can finish.
        if (::geteuid() == 0) throw last_error(FileMode::Output);
        if (::fchown(fd, static_cast<uid_t>(-1), folder.st_gid) != 0) {
          // Not of the folder's group: the list stays this user's.
        }
      }
      if (::fchmod(fd, mode) != 0) throw last_error(FileMode::Output);
      file_calls::write_all_at(fd, list.data(), list.size(), 0);
      if (sync_ && ::fsync(fd) != 0) throw last_error(FileMode::Output);
      list_name = std::string(kListPrefix) + draft.substr(kDraftPrefix.size());
      if (::renameat(work, draft.c_str(), work, list_name.c_str()) != 0) {
        throw last_error(FileMode::Output);
      }
    } catch (const RuntimeError&) {
      remove_work_file(work, draft, fd);
      list_name.clear();
      throw;
    }
    ::close(fd);
    // The commit is made when the list is on the disk under its name.
    if (sync_ && ::fsync(work) != 0) {
      const RuntimeError failure = last_error(FileMode::Output);
      ::unlinkat(work, list_name.c_str(), 0);
      throw failure;
    }
  } catch (const RuntimeError&) {
    for (const std::string& link : links) ::unlinkat(work, link.c_str(), 0);
    throw;
  }

  // Committed: the new files take their places, or the old ones keep them.
  std::vector<Where> where(entries.size(), Where::Waiting);
  const Settling settling = settle(folder_, work, entries, where);
  for (const NewFile& file : files_) ::close(file.fd);
  files_.clear();
  if (settling.how == Settled::Forward) {
    // The new files are in place: the save stands. A list that cannot go
    // yet stays for the next piece, whose recovery settles it again.
    tidy(folder_, work, entries, list_name, sync_);
    return;
  }
  RuntimeError failure = *settling.why;
  if (settling.how == Settled::Back) {
    tidy(folder_, work, entries, list_name, sync_);
    throw failure;
  }
  // Neither: left as it is, for a later piece to settle; its files are
  // refused until then.
  failure.detail = "cannot finish " + in_work(list_name);
  for (const Entry& e : entries) refused_.emplace(e.target, failure);
  throw failure;
}

}  // namespace kestrel
