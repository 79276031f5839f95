#include "console/file_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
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
    default:
      return make_error(error::kPathFileAccessError);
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

bool is_blank(int c) {
  return c == ' ' || c == '\t';
}

}  // namespace

struct FileTable::OpenFile {
  FileMode mode;
  int fd;
  Reader reader;
  OpenFile(FileMode m, int descriptor) : mode(m), fd(descriptor), reader(descriptor) {}
  ~OpenFile() { ::close(fd); }

  // Consumes what ends a field: a comma, CR (with the LF after it) or LF.
  void end_field() {
    const int c = reader.get();
    if (c == '\r' && reader.peek() == '\n') reader.get();
  }
};

FileTable::FileTable(std::filesystem::path folder) : folder_(std::move(folder)) {}

FileTable::~FileTable() {
  close_all();
}

std::filesystem::path FileTable::resolve(std::string_view name) const {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    throw make_error(error::kBadFileName);
  }
  return folder_ / std::filesystem::path(std::string(name));
}

void FileTable::open(std::string_view name, FileMode mode, int number) {
  if (number < 1 || number > kMaxFiles) throw make_error(error::kBadFileNameOrNumber);
  if (files_[number]) throw make_error(error::kFileAlreadyOpen);
  const std::filesystem::path path = resolve(name);
  int flags = O_CLOEXEC;
  switch (mode) {
    case FileMode::Binary:
      flags |= O_RDWR | O_CREAT;
      break;
    case FileMode::Input:
      flags |= O_RDONLY;
      break;
    case FileMode::Output:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int err = errno;
    throw error_from_errno(err == EISDIR ? EISDIR : err, mode);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw make_error(error::kPathFileAccessError);
  }
  files_[number] = std::make_unique<OpenFile>(mode, fd);
}

void FileTable::close(int number) {
  if (number >= 1 && number <= kMaxFiles) files_[number].reset();
}

void FileTable::close_all() {
  for (auto& file : files_) file.reset();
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
  OpenFile& file = get(number, FileMode::Output);
  std::string line(text);
  line += "\r\n";
  write_all(file.fd, line.data(), line.size());
}

std::string FileTable::read_field(int number) {
  Reader& in = get(number, FileMode::Input).reader;
  while (is_blank(in.peek())) in.get();
  if (in.peek() < 0) throw make_error(error::kInputPastEndOfFile);
  std::string field;
  if (in.peek() == '"') {
    in.get();
    for (int c = in.get(); c >= 0 && c != '"'; c = in.get()) field += static_cast<char>(c);
    // What follows the closing quote, up to the next comma or line end, is skipped.
    while (in.peek() >= 0 && in.peek() != ',' && in.peek() != '\r' && in.peek() != '\n') in.get();
  } else {
    while (in.peek() >= 0 && in.peek() != ',' && in.peek() != '\r' && in.peek() != '\n') {
      field += static_cast<char>(in.get());
    }
    while (!field.empty() && is_blank(field.back())) field.pop_back();
  }
  files_[number]->end_field();
  return field;
}

std::string FileTable::read_whole_line(int number) {
  Reader& in = get(number, FileMode::Input).reader;
  if (in.peek() < 0) throw make_error(error::kInputPastEndOfFile);
  std::string line;
  while (in.peek() >= 0 && in.peek() != '\r' && in.peek() != '\n') {
    line += static_cast<char>(in.get());
  }
  files_[number]->end_field();
  return line;
}

namespace {
constexpr std::int64_t kMaxPosition = std::int64_t{1} << 40;
}

float FileTable::read_float_at(int number, std::int64_t position) {
  OpenFile& file = get(number, FileMode::Binary);
  if (position < 1 || position > kMaxPosition) throw make_error(error::kBadRecordNumber);
  unsigned char bytes[4] = {0, 0, 0, 0};
  std::size_t have = 0;
  while (have < sizeof bytes) {
    const ssize_t got = ::pread(file.fd, bytes + have, sizeof bytes - have,
                                static_cast<off_t>(position - 1 + static_cast<std::int64_t>(have)));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw make_error(error::kDeviceIoError);
    }
    if (got == 0) break;  // past the end: the missing bytes stay zero
    have += static_cast<std::size_t>(got);
  }
  const std::uint32_t bits = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                             std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
  return std::bit_cast<float>(bits);
}

void FileTable::write_float_at(int number, std::int64_t position, float value) {
  OpenFile& file = get(number, FileMode::Binary);
  if (position < 1 || position > kMaxPosition) throw make_error(error::kBadRecordNumber);
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
      static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
  std::size_t done = 0;
  while (done < sizeof bytes) {
    const ssize_t wrote =
        ::pwrite(file.fd, bytes + done, sizeof bytes - done,
                 static_cast<off_t>(position - 1 + static_cast<std::int64_t>(done)));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      throw error_from_errno(errno, FileMode::Binary);
    }
    done += static_cast<std::size_t>(wrote);
  }
}

bool FileTable::exists(std::string_view name) const {
  try {
    const std::filesystem::path path = resolve(name);
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
  } catch (const RuntimeError&) {
    return false;
  }
}

}  // namespace kestrel
