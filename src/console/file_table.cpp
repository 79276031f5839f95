#include "console/file_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kestrel {

namespace {

RuntimeError error_from_errno(int err, FileMode mode) {
  switch (err) {
    case ENOENT:
      return make_error(mode == FileMode::Input ? error::kFileNotFound : error::kPathNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return make_error(error::kPermissionDenied);
    case ENAMETOOLONG:
    case EILSEQ:
    case EINVAL:
      return make_error(error::kBadFileName);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return make_error(error::kDiskFull);
    case EMFILE:
    case ENFILE:
      return make_error(error::kTooManyFiles);
    case EIO:
      return make_error(error::kDeviceIoError);
    default:
      return make_error(error::kPathFileAccessError);
  }
}

RuntimeError write_error() {
  return error_from_errno(errno, FileMode::Output);
}

void write_all_at(int fd, const char* data, std::size_t size, off_t at) {
  while (size > 0) {
    const ssize_t done = ::pwrite(fd, data, size, at);
    if (done < 0) {
      if (errno == EINTR) continue;
      throw write_error();
    }
    data += done;
    at += done;
    size -= static_cast<std::size_t>(done);
  }
}

// Up to `size` bytes from `at`; fewer only at the end of the file.
std::size_t read_at(int fd, char* data, std::size_t size, off_t at) {
  std::size_t have = 0;
  while (have < size) {
    const ssize_t got = ::pread(fd, data + have, size - have, at + static_cast<off_t>(have));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw make_error(error::kDeviceIoError);
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  return have;
}

int open_at(int folder, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    // Non-blocking, so that nothing in a file's place can hold the game up;
    // it makes no difference to a regular file.
    fd = ::openat(folder, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int duplicate(int fd) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) throw error_from_errno(errno, FileMode::Binary);
  return copy;
}

// The game's work folder inside the program's folder. It holds the new
// contents of the files that a piece of work writes ("new-XXXXXX"), and,
// while a piece that replaces several files is being committed, the list of
// them ("commit"), written first as "commit-XXXXXX". Nothing else in it is
// the game's, and the game touches nothing of the player's folder but its
// own files and this folder.
constexpr const char* kWorkFolder = ".kestrel-work";
constexpr const char* kCommitRecord = "commit";
constexpr std::string_view kNewPrefix = "new-";
constexpr std::string_view kRecordPrefix = "commit-";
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

// A name that stays inside the folder.
bool is_usable_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// A new file in `folder` under a fresh name made by `prefix`.
std::pair<std::string, int> create_work_file(int folder, std::string_view prefix, mode_t mode) {
  for (int attempt = 0;; ++attempt) {
    std::string name = work_file_name(prefix);
    const int fd = open_at(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL, mode);
    if (fd >= 0) return {std::move(name), fd};
    if (errno != EEXIST || attempt == 100) throw write_error();
  }
}

// A work file that is not kept: closed and gone.
void remove_work_file(int folder, const std::string& name, int fd) {
  ::close(fd);
  ::unlinkat(folder, name.c_str(), 0);
}

// The list of a commit: for each new file, its name in the work folder and
// the name it takes in the program's folder, each ended by a NUL byte.
using CommitList = std::vector<std::pair<std::string, std::string>>;

std::string read_whole_file(int fd) {
  std::string bytes;
  char block[4096];
  for (off_t at = 0;;) {
    const std::size_t got = read_at(fd, block, sizeof block, at);
    if (got == 0) return bytes;
    bytes.append(block, got);
    at += static_cast<off_t>(got);
  }
}

CommitList parse_commit_list(const std::string& bytes) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (std::size_t end; (end = bytes.find('\0', from)) != std::string::npos; from = end + 1) {
    fields.push_back(bytes.substr(from, end - from));
  }
  CommitList list;
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
    if (is_work_file_name(fields[i], kNewPrefix) && is_usable_name(fields[i + 1])) {
      list.emplace_back(fields[i], fields[i + 1]);
    }
  }
  return list;
}

// A rename that failed because of what stands in the new file's place (a
// folder the player put there), not because the disk failed.
bool place_is_taken(int err) {
  return err == EISDIR || err == ENOTDIR || err == ENOTEMPTY || err == EEXIST;
}

}  // namespace

struct FileTable::OldFile {
  struct stat info;
};

// An open file. What the game writes is gathered here and goes to the file
// in one write: a text file's lines when the file is closed (or a block is
// full), a binary file's first block (where all of the game's singles lie)
// likewise; a read of that block is served from here too.
struct FileTable::OpenFile {
  static constexpr std::size_t kBlock = 1 << 16;
  static constexpr std::size_t kHead = 4096;

  FileMode mode;
  std::string name;
  int fd;
  // A binary file reads from the old file until its first write, which makes
  // its new contents.
  bool new_contents;

  // Text: where the next block is read or the next lines are written.
  off_t position = 0;
  // Input: the block being read, how much of it was read (less than a
  // block only at the end of the file), and where the next line starts.
  std::unique_ptr<char[]> block;
  std::size_t filled = 0;
  std::size_t at = 0;
  bool at_end = false;
  // Output: lines not written yet.
  std::string pending;

  // Binary: the file's length, and its first kHead bytes (zero past the end
  // of the file) once they were needed, with whether they were changed.
  off_t length = 0;
  std::unique_ptr<char[]> head;
  bool head_changed = false;

  OpenFile(FileMode m, std::string file_name, int descriptor, bool is_new)
      : mode(m), name(std::move(file_name)), fd(descriptor), new_contents(is_new) {}
  ~OpenFile() { ::close(fd); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  // Input.

  // The next block; false at the end of the file.
  bool next_block() {
    at = 0;
    filled = 0;
    if (at_end) return false;
    if (!block) block = std::make_unique_for_overwrite<char[]>(kBlock);
    filled = read_at(fd, block.get(), kBlock, position);
    position += static_cast<off_t>(filled);
    at_end = filled < kBlock;
    return filled > 0;
  }
  int peek() {
    if (at == filled && !next_block()) return -1;
    return static_cast<unsigned char>(block[at]);
  }
  // Consumes what ends a line: CR (with the LF after it) or LF.
  void end_line() {
    const int c = peek();
    if (c < 0) return;
    ++at;
    if (c == '\r' && peek() == '\n') ++at;
  }

  // Output.

  void write_line(std::string_view text) {
    pending.append(text);
    pending += "\r\n";
    if (pending.size() >= kBlock) write_pending();
  }

  // Binary.

  bool in_head(off_t at_byte, std::size_t size) const {
    return at_byte >= 0 && static_cast<std::size_t>(at_byte) + size <= kHead;
  }
  char* loaded_head() {
    if (!head) {
      struct stat info {};
      if (::fstat(fd, &info) != 0) throw make_error(error::kDeviceIoError);
      length = info.st_size;
      head = std::make_unique<char[]>(kHead);
      read_at(fd, head.get(), kHead, 0);
    }
    return head.get();
  }
  void read_at_byte(char* bytes, std::size_t size, off_t at_byte) {
    if (in_head(at_byte, size)) {
      std::memcpy(bytes, loaded_head() + at_byte, size);
      return;
    }
    write_pending();
    read_at(fd, bytes, size, at_byte);
  }
  void write_at_byte(const char* bytes, std::size_t size, off_t at_byte) {
    if (in_head(at_byte, size)) {
      std::memcpy(loaded_head() + at_byte, bytes, size);
      head_changed = true;
      length = std::max(length, at_byte + static_cast<off_t>(size));
      return;
    }
    write_pending();
    write_all_at(fd, bytes, size, at_byte);
  }

  // Both: what was gathered goes to the file.
  void write_pending() {
    if (!pending.empty()) {
      write_all_at(fd, pending.data(), pending.size(), position);
      position += static_cast<off_t>(pending.size());
      pending.clear();
    }
    if (head_changed) {
      const auto size = static_cast<std::size_t>(std::min<off_t>(length, kHead));
      write_all_at(fd, head.get(), size, 0);
      head_changed = false;
    }
  }
};

FileTable::FileTable(std::filesystem::path folder, Settings settings)
    : folder_(std::move(folder)), settings_(std::move(settings)) {
  do {
    folder_fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (folder_fd_ < 0 && errno == EINTR);
  if (folder_fd_ >= 0 && try_lock()) {
    recover();
    close_work_folder();
    unlock();
  }
}

FileTable::~FileTable() {
  close_all();
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

void FileTable::check_stop() const {
  if (settings_.stop_requested && settings_.stop_requested()) throw ProgramStop{0};
}

void FileTable::sync(int fd) const {
  if (settings_.sync && fd >= 0) ::fsync(fd);
}

// Pieces of work.

bool FileTable::try_lock() {
  if (folder_fd_ < 0 || locked_) return true;
  for (;;) {
    if (::flock(folder_fd_, LOCK_EX | LOCK_NB) == 0) {
      locked_ = true;
      return true;
    }
    if (errno == EINTR) continue;
    // A folder that cannot be locked at all (some network file systems) is
    // used without the lock.
    return errno != EWOULDBLOCK;
  }
}

void FileTable::unlock() {
  if (!locked_) return;
  ::flock(folder_fd_, LOCK_UN);
  locked_ = false;
}

bool FileTable::try_begin_work() {
  if (in_work_) return true;
  if (!try_lock()) return false;
  in_work_ = true;
  recover();
  return true;
}

int FileTable::work_folder(bool create) {
  if (work_fd_ >= 0 || folder_fd_ < 0) return work_fd_;
  int fd = open_at(folder_fd_, kWorkFolder, O_RDONLY | O_DIRECTORY);
  if (fd < 0 && errno == ENOENT && create) {
    // Private, but to the program folder's group when the folder is shared
    // with it; and, when made by root, the folder owner's.
    struct stat folder {};
    if (::fstat(folder_fd_, &folder) != 0) throw write_error();
    const mode_t mode = S_IRWXU | (folder.st_mode & (S_IRWXG | S_ISGID));
    if (::mkdirat(folder_fd_, kWorkFolder, mode) != 0 && errno != EEXIST) throw write_error();
    fd = open_at(folder_fd_, kWorkFolder, O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
      if (::fchown(fd, folder.st_uid, folder.st_gid) != 0) {
        // Only root may give it away; anyone else keeps it.
      }
      ::fchmod(fd, mode);
    }
  }
  if (fd < 0) {
    if (!create || errno == ENOENT) return -1;
    // A link, or something that is not a folder, in its place.
    if (errno == ELOOP || errno == ENOTDIR) throw make_error(error::kPathFileAccessError);
    throw write_error();
  }
  work_fd_ = fd;
  return fd;
}

void FileTable::close_work_folder() {
  if (work_fd_ < 0) return;
  ::close(work_fd_);
  work_fd_ = -1;
  // Gone when nothing is left in it, so that the folder holds only the
  // player's files between pieces of work.
  ::unlinkat(folder_fd_, kWorkFolder, AT_REMOVEDIR);
}

void FileTable::recover() {
  recovery_failure_.reset();
  const int work = work_folder(false);
  if (work < 0) return;
  const int record = open_at(work, kCommitRecord, O_RDONLY);
  if (record >= 0) {
    CommitList list;
    try {
      list = parse_commit_list(read_whole_file(record));
    } catch (const RuntimeError& failure) {
      ::close(record);
      recovery_failure_ = failure;
      return;
    }
    ::close(record);
    for (const auto& [temporary, name] : list) {
      struct stat info {};
      if (::fstatat(work, temporary.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISREG(info.st_mode)) {
        continue;  // already in its place
      }
      if (::renameat(work, temporary.c_str(), folder_fd_, name.c_str()) == 0) continue;
      if (!place_is_taken(errno)) {
        // Tried again at the next piece; until then, nothing is opened.
        recovery_failure_ = write_error();
        return;
      }
    }
    sync(folder_fd_);
    ::unlinkat(work, kCommitRecord, 0);
    sync(work);
  }
  // New files of pieces that were never committed.
  const int listing = open_at(work, ".", O_RDONLY | O_DIRECTORY);
  if (listing < 0) return;
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    ::close(listing);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    if (is_work_file_name(entry->d_name, kNewPrefix) ||
        is_work_file_name(entry->d_name, kRecordPrefix)) {
      ::unlinkat(work, entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

void FileTable::throw_away_new_files() {
  for (const NewFile& file : new_files_) remove_work_file(work_fd_, file.temporary, file.fd);
  new_files_.clear();
}

void FileTable::end_work(bool keep) {
  in_work_ = false;
  std::optional<RuntimeError> failure;
  try {
    if (keep) {
      for (auto& file : files_) {
        if (file) file->write_pending();
      }
      for (auto& file : files_) file.reset();
      commit();
    }
  } catch (const RuntimeError& error) {
    failure = error;
  }
  // What was not committed goes.
  for (auto& file : files_) file.reset();
  throw_away_new_files();
  close_work_folder();
  unlock();
  if (failure) throw *failure;
}

void FileTable::write_commit_record() {
  std::string list;
  for (const NewFile& file : new_files_) {
    list += file.temporary + '\0' + file.name + '\0';
  }
  auto [temporary, fd] = create_work_file(work_fd_, kRecordPrefix, S_IRUSR | S_IWUSR);
  try {
    write_all_at(fd, list.data(), list.size(), 0);
    if (settings_.sync && ::fsync(fd) != 0) throw write_error();
    if (::renameat(work_fd_, temporary.c_str(), work_fd_, kCommitRecord) != 0) throw write_error();
  } catch (const RuntimeError&) {
    remove_work_file(work_fd_, temporary, fd);
    throw;
  }
  ::close(fd);
  // The commit is made when the list is on the disk under its name.
  if (settings_.sync && ::fsync(work_fd_) != 0) {
    const RuntimeError failure = write_error();
    ::unlinkat(work_fd_, kCommitRecord, 0);
    throw failure;
  }
}

// Renames the new files into their places, in order; false when one fails,
// which leaves it and those after it.
bool FileTable::publish(std::size_t attempts) {
  for (std::size_t attempt = 0; attempt < attempts && !new_files_.empty(); ++attempt) {
    while (!new_files_.empty()) {
      const NewFile& file = new_files_.front();
      if (::renameat(work_fd_, file.temporary.c_str(), folder_fd_, file.name.c_str()) != 0) break;
      ::close(file.fd);
      new_files_.erase(new_files_.begin());
    }
  }
  return new_files_.empty();
}

void FileTable::commit() {
  if (new_files_.empty()) return;
  // Every new file on the disk before the commit, so that a crash leaves
  // each one either missing or whole.
  for (const NewFile& file : new_files_) {
    if (settings_.sync && ::fsync(file.fd) != 0) throw write_error();
  }
  if (new_files_.size() == 1) {
    // One rename replaces one file at once: it is the commit.
    if (!publish(1)) throw write_error();
  } else {
    write_commit_record();
    // Committed: the new files take their places now, or, when a rename
    // fails even a second time, at the next piece of work or start, which
    // find the list.
    if (!publish(2)) {
      for (const NewFile& file : new_files_) ::close(file.fd);
      new_files_.clear();
      return;
    }
  }
  // The new names on the disk too, then the list is done with.
  sync(folder_fd_);
  if (::unlinkat(work_fd_, kCommitRecord, 0) == 0) sync(work_fd_);
}

// Files.

namespace {

void check_name(std::string_view name) {
  if (!is_usable_name(name)) throw make_error(error::kBadFileName);
}

int access_of(FileMode mode) {
  switch (mode) {
    case FileMode::Input:
      return O_RDONLY;
    case FileMode::Output:
      return O_WRONLY;
    case FileMode::Binary:
      break;
  }
  return O_RDWR;
}

}  // namespace

FileTable::NewFile& FileTable::make_new_file(const std::string& name, const OldFile* old) {
  const int work = work_folder(true);
  if (work < 0) throw error_from_errno(ENOENT, FileMode::Output);
  // Never wider than the old file, nor than a file made afresh, at any time.
  const mode_t mode = old != nullptr ? (old->info.st_mode & 0777) : 0644;
  auto [temporary, fd] = create_work_file(work, kNewPrefix, mode);
  if (old != nullptr) {
    // The old file's owner and group where this program may give them (as
    // root); else its group where that is allowed; else this program's own.
    if (::fchown(fd, old->info.st_uid, old->info.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), old->info.st_gid) != 0) {
      // Made by another user, the new file is that user's.
    }
    // Exactly the old permissions, which the umask may have narrowed, before
    // anything goes in.
    if (::fchmod(fd, mode) != 0) {
      const RuntimeError failure = write_error();
      remove_work_file(work, temporary, fd);
      throw failure;
    }
  }
  new_files_.push_back({name, std::move(temporary), fd});
  return new_files_.back();
}

// A copy of the old contents, holes and all, so that a sparse file stays
// sparse, and a long one can be left at any block.
void FileTable::copy_contents(int from, int to, std::int64_t start, std::int64_t size) {
  constexpr std::size_t kBlock = 1 << 16;
  const auto block = std::make_unique_for_overwrite<char[]>(kBlock);
  for (off_t at = static_cast<off_t>(start); at < size;) {
    off_t data = ::lseek(from, at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // only a hole from here on
    if (data < 0) data = at;                // a file system that cannot tell
    off_t hole = ::lseek(from, data, SEEK_HOLE);
    if (hole < 0) hole = static_cast<off_t>(size);
    for (at = data; at < hole;) {
      check_stop();
      const auto wanted = static_cast<std::size_t>(std::min<off_t>(hole - at, kBlock));
      const std::size_t got = read_at(from, block.get(), wanted, at);
      if (got == 0) break;
      write_all_at(to, block.get(), got, at);
      at += static_cast<off_t>(got);
    }
    at = std::max(at, hole);
  }
  if (::ftruncate(to, static_cast<off_t>(size)) != 0) throw write_error();
}

void FileTable::make_writable(OpenFile& file) {
  if (file.new_contents) return;
  OldFile old{};
  if (::fstat(file.fd, &old.info) != 0) throw error_from_errno(errno, FileMode::Binary);
  // The first block goes over with what was gathered of it; the rest is
  // copied now.
  file.loaded_head();
  const NewFile& made = make_new_file(file.name, &old);
  int fd = -1;
  try {
    copy_contents(file.fd, made.fd, OpenFile::kHead, old.info.st_size);
    fd = duplicate(made.fd);
  } catch (...) {
    // Not made after all: the next write tries again.
    remove_work_file(work_fd_, made.temporary, made.fd);
    new_files_.pop_back();
    throw;
  }
  ::close(file.fd);
  file.fd = fd;
  file.new_contents = true;
  file.head_changed = true;
}

std::unique_ptr<FileTable::OpenFile> FileTable::open_file(const std::string& name, FileMode mode) {
  for (const NewFile& earlier : new_files_) {
    if (earlier.name != name) continue;
    // Opened again in the same piece: its new contents so far.
    for (auto& file : files_) {
      if (file && file->name == name) file->write_pending();
    }
    const int fd = duplicate(earlier.fd);
    if (mode == FileMode::Output && ::ftruncate(fd, 0) != 0) {
      ::close(fd);
      throw write_error();
    }
    return std::make_unique<OpenFile>(mode, name, fd, true);
  }
  // What stands under the name, seen without following a link and before
  // anything is opened.
  OldFile old{};
  if (::fstatat(folder_fd_, name.c_str(), &old.info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) throw error_from_errno(errno, mode);
    if (mode == FileMode::Input) throw error_from_errno(ENOENT, mode);
    return std::make_unique<OpenFile>(mode, name, duplicate(make_new_file(name, nullptr).fd), true);
  }
  if (!S_ISREG(old.info.st_mode)) throw make_error(error::kPathFileAccessError);
  // Opened as the mode asks, so that a file the player may not change is
  // refused as before, and checked to be the file that was looked at.
  const int fd = open_at(folder_fd_, name.c_str(), access_of(mode));
  if (fd < 0) throw error_from_errno(errno, mode);
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != old.info.st_dev ||
      opened.st_ino != old.info.st_ino) {
    ::close(fd);
    throw make_error(error::kPathFileAccessError);
  }
  if (mode != FileMode::Output) return std::make_unique<OpenFile>(mode, name, fd, false);
  // Emptied: its new contents start empty.
  ::close(fd);
  return std::make_unique<OpenFile>(mode, name, duplicate(make_new_file(name, &old).fd), true);
}

void FileTable::open(std::string_view name, FileMode mode, int number) {
  if (!in_work_) throw std::logic_error("a file is opened outside a piece of file work");
  if (number < 1 || number > kMaxFiles) throw make_error(error::kBadFileNameOrNumber);
  if (files_[number]) throw make_error(error::kFileAlreadyOpen);
  check_name(name);
  if (recovery_failure_) throw *recovery_failure_;
  if (folder_fd_ < 0) throw error_from_errno(ENOENT, mode);
  files_[number] = open_file(std::string(name), mode);
}

void FileTable::close(int number) {
  if (number < 1 || number > kMaxFiles || !files_[number]) return;
  // Closed whether or not what it gathered can be written.
  const std::unique_ptr<OpenFile> file = std::move(files_[number]);
  file->write_pending();
}

void FileTable::close_all() {
  for (auto& file : files_) file.reset();
  if (in_work_) end_work(false);
}

bool FileTable::is_open(int number) const {
  return number >= 1 && number <= kMaxFiles && files_[number] != nullptr;
}

FileTable::OpenFile& FileTable::get(int number, FileMode mode) {
  if (!is_open(number)) throw make_error(error::kBadFileNameOrNumber);
  OpenFile& file = *files_[number];
  if (file.mode != mode) throw make_error(error::kBadFileMode);
  return file;
}

void FileTable::write_line(int number, std::string_view text) {
  get(number, FileMode::Output).write_line(text);
}

std::optional<std::string> FileTable::read_whole_line(int number) {
  OpenFile& file = get(number, FileMode::Input);
  if (file.peek() < 0) return std::nullopt;
  std::string line;
  for (;;) {
    const char* begin = file.block.get() + file.at;
    const auto left = file.filled - file.at;
    // The line ends at the first CR or LF.
    const auto* cr = static_cast<const char*>(std::memchr(begin, '\r', left));
    const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', cr ? cr - begin : left));
    const char* end = lf ? lf : cr ? cr : begin + left;
    line.append(begin, end);
    file.at += static_cast<std::size_t>(end - begin);
    if (end != begin + left) break;
    // A line may be as long as the file: a stop request is seen as it goes.
    check_stop();
    if (!file.next_block()) break;
  }
  file.end_line();
  return line;
}

namespace {
constexpr std::int64_t kMaxPosition = std::int64_t{1} << 40;
}

float FileTable::read_float_at(int number, std::int64_t position) {
  OpenFile& file = get(number, FileMode::Binary);
  if (position < 1 || position > kMaxPosition) throw make_error(error::kBadRecordNumber);
  unsigned char bytes[4] = {0, 0, 0, 0};
  // Past the end: the missing bytes stay zero.
  file.read_at_byte(reinterpret_cast<char*>(bytes), sizeof bytes, static_cast<off_t>(position - 1));
  const std::uint32_t bits = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                             std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
  return std::bit_cast<float>(bits);
}

void FileTable::write_float_at(int number, std::int64_t position, float value) {
  OpenFile& file = get(number, FileMode::Binary);
  if (position < 1 || position > kMaxPosition) throw make_error(error::kBadRecordNumber);
  make_writable(file);
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const char bytes[4] = {static_cast<char>(bits), static_cast<char>(bits >> 8),
                         static_cast<char>(bits >> 16), static_cast<char>(bits >> 24)};
  file.write_at_byte(bytes, sizeof bytes, static_cast<off_t>(position - 1));
}

bool FileTable::exists(std::string_view name) const {
  struct stat info {};
  return is_usable_name(name) && folder_fd_ >= 0 &&
         ::fstatat(folder_fd_, std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         !S_ISDIR(info.st_mode);
}

}  // namespace kestrel
