#include "console/file_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace kestrel {

using file_calls::duplicate;
using file_calls::is_usable_name;
using file_calls::last_error;
using file_calls::open_at;
using file_calls::read_at;
using file_calls::write_all_at;

namespace {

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

OldFileInfo old_file_info(const struct stat& info) {
  return {info.st_mode & 07777, info.st_uid, info.st_gid};
}

constexpr std::int64_t kMaxPosition = std::int64_t{1} << 40;

}  // namespace

// An open file. What the game writes is gathered here and goes to the file
// in one write: a text file's lines when the file is closed or 64 KiB have
// gathered, a binary file's first block (where all of the game's singles lie)
// when it is closed; a read of that block is served from here too.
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
  // Input: the failed read that every later read repeats.
  std::optional<RuntimeError> failure;
  // Output: lines not written yet.
  std::string pending;

  // Binary: the file's length, and its first kHead bytes (zero past the end
  // of the file) once they were read, with whether they were changed.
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
    if (failure) throw *failure;
    at = 0;
    filled = 0;
    if (at_end) return false;
    if (!block) block = std::make_unique_for_overwrite<char[]>(kBlock);
    try {
      filled = read_at(fd, block.get(), kBlock, position);
    } catch (const RuntimeError& error) {
      failure = error;
      throw;
    }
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
  // Kept only once read whole, so that a failed read leaves nothing that a
  // later read would take for the file's bytes.
  char* loaded_head() {
    if (!head) {
      struct stat info {};
      if (::fstat(fd, &info) != 0) throw last_error(FileMode::Binary);
      auto bytes = std::make_unique<char[]>(kHead);
      read_at(fd, bytes.get(), kHead, 0);
      length = info.st_size;
      head = std::move(bytes);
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
  if (folder_fd_ < 0) {
    folder_errno_ = errno;
    return;
  }
  work_ = std::make_unique<WorkFolder>(folder_fd_, settings_.sync);
  lock_ = std::make_unique<FolderLock>(folder_fd_, settings_.foreign_lock_wait);
  // What a killed program left is settled now, unless another program is
  // busy with its files; then the next piece of work does it.
  bool locked = false;
  try {
    locked = lock_->try_lock();
  } catch (const RuntimeError&) {
    // The first piece of work shows why.
  }
  if (locked) {
    work_->recover();
    work_->close();
    lock_->unlock();
  }
}

FileTable::~FileTable() {
  close_all();
  work_.reset();
  lock_.reset();
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

void FileTable::check_stop() const {
  if (settings_.stop_requested && settings_.stop_requested()) throw ProgramStop{0};
}

// Pieces of work.

bool FileTable::try_begin_work() {
  if (in_work_) return true;
  refused_.reset();
  if (lock_) {
    try {
      if (!lock_->try_lock()) return false;
    } catch (const RuntimeError& error) {
      // The piece goes on, but every file of it is refused with the reason.
      refused_ = error;
    }
  }
  in_work_ = true;
  if (work_ && !refused_) work_->recover();
  return true;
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
      if (work_) work_->commit();
    }
  } catch (const RuntimeError& error) {
    failure = error;
  }
  // What was not put in place goes.
  for (auto& file : files_) file.reset();
  if (work_) {
    work_->discard();
    work_->close();
  }
  if (lock_) lock_->unlock();
  refused_.reset();
  if (failure) throw *failure;
}

// Files.

void FileTable::check_usable(std::string_view name, FileMode mode) const {
  if (!is_usable_name(name)) throw make_error(error::kBadFileName);
  if (folder_fd_ < 0) throw file_calls::error_from(folder_errno_, mode);
  if (refused_) throw *refused_;
  if (auto refusal = work_->refusal(name)) throw *std::move(refusal);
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
  if (::ftruncate(to, static_cast<off_t>(size)) != 0) throw last_error(FileMode::Output);
}

void FileTable::make_writable(OpenFile& file) {
  if (file.new_contents) return;
  struct stat old {};
  if (::fstat(file.fd, &old) != 0) throw last_error(FileMode::Binary);
  // The first block goes over with what was gathered of it; the rest is
  // copied now.
  file.loaded_head();
  const OldFileInfo info = old_file_info(old);
  const int made = work_->add(file.name, &info);
  int fd = -1;
  try {
    copy_contents(file.fd, made, OpenFile::kHead, old.st_size);
    fd = duplicate(made);
  } catch (...) {
    // Not made after all: the next write tries again.
    work_->drop(file.name);
    throw;
  }
  ::close(file.fd);
  file.fd = fd;
  file.new_contents = true;
  file.head_changed = true;
}

std::unique_ptr<FileTable::OpenFile> FileTable::open_file(const std::string& name, FileMode mode) {
  if (const int made = work_->find(name); made >= 0) {
    // Opened again in the same piece: its new contents so far.
    for (auto& file : files_) {
      if (file && file->name == name) file->write_pending();
    }
    const int fd = duplicate(made);
    if (mode == FileMode::Output && ::ftruncate(fd, 0) != 0) {
      const RuntimeError failure = last_error(FileMode::Output);
      ::close(fd);
      throw failure;
    }
    return std::make_unique<OpenFile>(mode, name, fd, true);
  }
  // What stands under the name, seen without following a link and before
  // anything is opened. Only "no such file" means that nothing is there.
  struct stat old {};
  if (::fstatat(folder_fd_, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT || mode == FileMode::Input) throw last_error(mode);
    return std::make_unique<OpenFile>(mode, name, duplicate(work_->add(name, nullptr)), true);
  }
  if (!S_ISREG(old.st_mode)) throw make_error(error::kPathFileAccessError);
  // Opened as the mode asks, so that a file the player may not change is
  // refused as before, and checked to be the file that was looked at.
  const int fd = open_at(folder_fd_, name, access_of(mode));
  if (fd < 0) throw last_error(mode);
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) {
    const RuntimeError failure = last_error(mode);
    ::close(fd);
    throw failure;
  }
  if (!S_ISREG(opened.st_mode) || opened.st_dev != old.st_dev || opened.st_ino != old.st_ino) {
    ::close(fd);
    throw make_error(error::kPathFileAccessError);
  }
  if (mode != FileMode::Output) return std::make_unique<OpenFile>(mode, name, fd, false);
  // Emptied: its new contents start empty.
  ::close(fd);
  const OldFileInfo info = old_file_info(old);
  return std::make_unique<OpenFile>(mode, name, duplicate(work_->add(name, &info)), true);
}

void FileTable::open(std::string_view name, FileMode mode, int number) {
  if (!in_work_) throw std::logic_error("a file is opened outside a piece of file work");
  if (number < 1 || number > kMaxFiles) throw make_error(error::kBadFileNameOrNumber);
  if (files_[number]) throw make_error(error::kFileAlreadyOpen);
  check_usable(name, mode);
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
  if (!is_usable_name(name)) return false;
  if (folder_fd_ < 0 && folder_errno_ == ENOENT) return false;
  check_usable(name, FileMode::Input);
  struct stat info {};
  if (::fstatat(folder_fd_, std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    return !S_ISDIR(info.st_mode);
  }
  switch (errno) {
    case ENOENT:
    // A name the file system refuses names nothing.
    case ENAMETOOLONG:
    case EILSEQ:
    case EINVAL:
      return false;
    default:
      throw last_error(FileMode::Input);
  }
}

}  // namespace kestrel
