#include "console/file_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <random>
#include <vector>

#include "console/runtime_error.h"

namespace kestrel {

namespace {

// Bytes of a file opened for input, read a block at a time.
class Reader {
 public:
  explicit Reader(int fd) : fd_(fd) {}
  int peek() {
    if (pos_ == buffer_.size() && !fill()) return -1;
    return static_cast<unsigned char>(buffer_[pos_]);
  }
  int get() {
    const int c = peek();
    if (c >= 0) ++pos_;
    return c;
  }

 private:
  bool fill() {
    buffer_.resize(4096);
    ssize_t got;
    do {
      got = ::read(fd_, buffer_.data(), buffer_.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) throw make_error(error::kDeviceIoError);
    buffer_.resize(static_cast<std::size_t>(got));
    pos_ = 0;
    return got > 0;
  }

  int fd_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
};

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

void write_all_at(int fd, const unsigned char* data, std::size_t size, off_t at) {
  while (size > 0) {
    const ssize_t done = ::pwrite(fd, data, size, at);
    if (done < 0) {
      if (errno == EINTR) continue;
      throw error_from_errno(errno, FileMode::Binary);
    }
    data += done;
    at += done;
    size -= static_cast<std::size_t>(done);
  }
}

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t done = ::write(fd, data, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      throw error_from_errno(errno, FileMode::Output);
    }
    data += done;
    size -= static_cast<std::size_t>(done);
  }
}

// Up to `size` bytes from `at`; fewer only at the end of the file.
std::size_t read_at(int fd, unsigned char* data, std::size_t size, off_t at) {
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

void copy_contents(int from, int to) {
  std::vector<unsigned char> block(1 << 16);
  for (off_t at = 0;;) {
    const std::size_t got = read_at(from, block.data(), block.size(), at);
    if (got == 0) return;
    write_all_at(to, block.data(), got, at);
    at += static_cast<off_t>(got);
  }
}

// New contents wait under names like ".kestrel-a1B2c3.tmp": hidden, and never
// the name of a file of the game, which all end in ".dat".
constexpr std::string_view kNewPrefix = ".kestrel-";
constexpr std::string_view kNewSuffix = ".tmp";
constexpr std::size_t kNewRandom = 6;
constexpr std::string_view kNewAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string new_file_name() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kNewAlphabet.size() - 1);
  std::string name(kNewPrefix);
  for (std::size_t i = 0; i < kNewRandom; ++i) name += kNewAlphabet[pick(generator)];
  return name + std::string(kNewSuffix);
}

bool is_new_file_name(std::string_view name) {
  if (name.size() != kNewPrefix.size() + kNewRandom + kNewSuffix.size()) return false;
  if (!name.starts_with(kNewPrefix) || !name.ends_with(kNewSuffix)) return false;
  const std::string_view middle = name.substr(kNewPrefix.size(), kNewRandom);
  return middle.find_first_not_of(kNewAlphabet) == std::string_view::npos;
}

// A file the game may use: a regular file with one name.
bool is_plain_file(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_nlink == 1;
}

}  // namespace

struct FileTable::OpenFile {
  FileMode mode;
  int fd;
  std::string name;
  // A binary file reads from the old file until its first write, which makes
  // its new contents.
  bool new_contents;
  Reader reader;
  OpenFile(FileMode m, int descriptor, std::string file_name, bool is_new)
      : mode(m), fd(descriptor), name(std::move(file_name)), new_contents(is_new), reader(descriptor) {}
  ~OpenFile() { ::close(fd); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  // Consumes what ends a line: CR (with the LF after it) or LF.
  void end_line() {
    const int c = reader.get();
    if (c == '\r' && reader.peek() == '\n') reader.get();
  }
};

FileTable::FileTable(std::filesystem::path folder) : folder_(std::move(folder)) {
  do {
    folder_fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (folder_fd_ < 0 && errno == EINTR);
  if (folder_fd_ >= 0 && lock(false)) {
    remove_leftovers();
    unlock();
  }
}

FileTable::~FileTable() {
  close_all();
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

template <typename Operation>
auto FileTable::noting_failure(Operation&& operation) {
  try {
    return operation();
  } catch (const RuntimeError&) {
    if (work_ == Work::Implicit) implicit_failed_ = true;
    throw;
  }
}

// Pieces of work.

bool FileTable::lock(bool wait) {
  if (folder_fd_ < 0 || locked_) return true;
  for (;;) {
    if (::flock(folder_fd_, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) {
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

void FileTable::remove_leftovers() {
  const int fd = ::openat(folder_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    if (is_new_file_name(entry->d_name)) ::unlinkat(folder_fd_, entry->d_name, 0);
  }
  ::closedir(dir);
}

bool FileTable::try_begin_work() {
  if (work_ == Work::Implicit) {
    work_ = Work::Begun;
    return true;
  }
  if (work_ == Work::Begun) return true;
  if (!lock(false)) return false;
  remove_leftovers();
  work_ = Work::Begun;
  return true;
}

void FileTable::throw_away_new_files() {
  for (const NewFile& file : new_files_) {
    ::close(file.fd);
    ::unlinkat(folder_fd_, file.temporary.c_str(), 0);
  }
  new_files_.clear();
}

void FileTable::end_work(bool keep) {
  for (auto& file : files_) file.reset();
  work_ = Work::None;
  if (!keep) {
    throw_away_new_files();
    unlock();
    return;
  }
  try {
    // Every new file on the disk before the first one takes its place, so
    // that a crash leaves each file either old or new and whole.
    for (const NewFile& file : new_files_) {
      if (::fsync(file.fd) != 0) throw error_from_errno(errno, FileMode::Output);
    }
    const bool renaming = !new_files_.empty();
    while (!new_files_.empty()) {
      const NewFile& file = new_files_.front();
      if (::renameat(folder_fd_, file.temporary.c_str(), folder_fd_, file.name.c_str()) != 0) {
        throw error_from_errno(errno, FileMode::Output);
      }
      ::close(file.fd);
      new_files_.erase(new_files_.begin());
    }
    // The new names on the disk too.
    if (renaming) ::fsync(folder_fd_);
  } catch (const RuntimeError&) {
    throw_away_new_files();
    unlock();
    throw;
  }
  unlock();
}

// Files.

void FileTable::check_name(std::string_view name) const {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    throw make_error(error::kBadFileName);
  }
}

int FileTable::open_in_folder(const std::string& name, int flags) const {
  int fd;
  do {
    // Non-blocking, so that nothing in a file's place can hold the game up;
    // it makes no difference to a regular file.
    fd = ::openat(folder_fd_, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

FileTable::NewFile* FileTable::new_file_of(std::string_view name) {
  for (NewFile& file : new_files_) {
    if (file.name == name) return &file;
  }
  return nullptr;
}

FileTable::NewFile& FileTable::make_new_file(std::string_view name, const struct stat* old,
                                             int contents_from) {
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = new_file_name();
    fd = open_in_folder(temporary, O_RDWR | O_CREAT | O_EXCL);
    if (fd < 0 && (errno != EEXIST || attempt == 100)) {
      throw error_from_errno(errno, FileMode::Output);
    }
  }
  if (old != nullptr) ::fchmod(fd, old->st_mode & 07777);
  try {
    if (contents_from >= 0) copy_contents(contents_from, fd);
  } catch (const RuntimeError&) {
    ::close(fd);
    ::unlinkat(folder_fd_, temporary.c_str(), 0);
    throw;
  }
  new_files_.push_back({std::string(name), temporary, fd});
  return new_files_.back();
}

void FileTable::make_writable(OpenFile& file) {
  if (file.new_contents) return;
  struct stat old {};
  if (::fstat(file.fd, &old) != 0) throw error_from_errno(errno, FileMode::Binary);
  const NewFile& made = make_new_file(file.name, &old, file.fd);
  const int fd = open_in_folder(made.temporary, O_RDWR);
  if (fd < 0) throw error_from_errno(errno, FileMode::Binary);
  ::close(file.fd);
  file.fd = fd;
  file.new_contents = true;
}

void FileTable::open(std::string_view name, FileMode mode, int number) {
  noting_failure([&] {
    if (number < 1 || number > kMaxFiles) throw make_error(error::kBadFileNameOrNumber);
    if (files_[number]) throw make_error(error::kFileAlreadyOpen);
    check_name(name);
    if (folder_fd_ < 0) throw error_from_errno(ENOENT, mode);
  });
  const bool starts_work = work_ == Work::None;
  if (starts_work) {
    lock(true);
    remove_leftovers();
    work_ = Work::Implicit;
    implicit_failed_ = false;
  }
  try {
    noting_failure([&] {
      const std::string file_name(name);
      int fd = -1;
      bool is_new = false;
      const int access = mode == FileMode::Input ? O_RDONLY : mode == FileMode::Output ? O_WRONLY : O_RDWR;
      if (const NewFile* earlier = new_file_of(file_name)) {
        // Opened again in the same piece: its new contents so far.
        fd = open_in_folder(earlier->temporary, access | (mode == FileMode::Output ? O_TRUNC : 0));
        if (fd < 0) throw error_from_errno(errno, mode);
        is_new = true;
      } else {
        // What stands under the name, seen without following a link and
        // before anything is opened.
        struct stat seen {};
        const bool found = ::fstatat(folder_fd_, file_name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0;
        if (!found && errno != ENOENT) throw error_from_errno(errno, mode);
        if (found && !is_plain_file(seen)) throw make_error(error::kPathFileAccessError);
        if (found) {
          // Opened as the mode asks, so that a file the player may not
          // change is refused as before.
          fd = open_in_folder(file_name, access);
          if (fd < 0) throw error_from_errno(errno, mode);
          struct stat info {};
          if (::fstat(fd, &info) != 0 || !is_plain_file(info) || info.st_dev != seen.st_dev ||
              info.st_ino != seen.st_ino) {
            ::close(fd);
            throw make_error(error::kPathFileAccessError);
          }
        } else if (mode == FileMode::Input) {
          throw error_from_errno(ENOENT, mode);
        }
        if (mode == FileMode::Output || !found) {
          // Emptied, or new: its new contents start empty, with the old
          // file's permissions.
          if (found) ::close(fd);
          const NewFile& made = make_new_file(file_name, found ? &seen : nullptr, -1);
          fd = open_in_folder(made.temporary, access);
          if (fd < 0) throw error_from_errno(errno, mode);
          is_new = true;
        }
      }
      files_[number] = std::make_unique<OpenFile>(mode, fd, file_name, is_new);
    });
  } catch (const RuntimeError&) {
    if (starts_work) end_work(false);
    throw;
  }
}

void FileTable::close(int number) {
  if (number >= 1 && number <= kMaxFiles) files_[number].reset();
  if (work_ != Work::Implicit) return;
  for (const auto& file : files_) {
    if (file) return;
  }
  end_work(!implicit_failed_);
}

void FileTable::close_all() {
  for (auto& file : files_) file.reset();
  if (work_ == Work::None) return;
  try {
    end_work(work_ == Work::Implicit && !implicit_failed_);
  } catch (const RuntimeError&) {
    // The program is ending: a file that cannot be kept stays as it was.
  }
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
  noting_failure([&] {
    OpenFile& file = get(number, FileMode::Output);
    std::string line(text);
    line += "\r\n";
    write_all(file.fd, line.data(), line.size());
  });
}

std::string FileTable::read_whole_line(int number) {
  return noting_failure([&] {
    OpenFile& file = get(number, FileMode::Input);
    Reader& in = file.reader;
    if (in.peek() < 0) throw make_error(error::kInputPastEndOfFile);
    std::string line;
    while (in.peek() >= 0 && in.peek() != '\r' && in.peek() != '\n') {
      line += static_cast<char>(in.get());
    }
    file.end_line();
    return line;
  });
}

namespace {
constexpr std::int64_t kMaxPosition = std::int64_t{1} << 40;
}

float FileTable::read_float_at(int number, std::int64_t position) {
  return noting_failure([&] {
    OpenFile& file = get(number, FileMode::Binary);
    if (position < 1 || position > kMaxPosition) throw make_error(error::kBadRecordNumber);
    unsigned char bytes[4] = {0, 0, 0, 0};
    // Past the end: the missing bytes stay zero.
    read_at(file.fd, bytes, sizeof bytes, static_cast<off_t>(position - 1));
    const std::uint32_t bits = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                               std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
    return std::bit_cast<float>(bits);
  });
}

void FileTable::write_float_at(int number, std::int64_t position, float value) {
  noting_failure([&] {
    OpenFile& file = get(number, FileMode::Binary);
    if (position < 1 || position > kMaxPosition) throw make_error(error::kBadRecordNumber);
    make_writable(file);
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
        static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
    write_all_at(file.fd, bytes, sizeof bytes, static_cast<off_t>(position - 1));
  });
}

bool FileTable::exists(std::string_view name) const {
  try {
    check_name(name);
  } catch (const RuntimeError&) {
    return false;
  }
  struct stat info {};
  return folder_fd_ >= 0 &&
         ::fstatat(folder_fd_, std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         !S_ISDIR(info.st_mode);
}

}  // namespace kestrel
