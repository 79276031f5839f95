/*
 * Maps errno values to the game's errors and wraps openat, pread, pwrite and fcntl so that each
 * retries on EINTR. read_at, write_all_at and duplicate report failure by throwing a RuntimeError,
 * while open_at returns -1 and leaves errno. The read and write loops repeat until the byte count
 * is done, since one call may move fewer bytes.
 */
#include "console/file_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace kestrel::file_calls {

RuntimeError error_from(int err, FileMode mode) {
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
      // Any errno not listed becomes the general path/file access error.
      return make_error(error::kPathFileAccessError);
  }
}

RuntimeError last_error(FileMode mode) {
  return error_from(errno, mode);
}

RuntimeError last_error(std::string detail) {
  // Uses the default Binary mode, so a missing file gives path not found here.
  RuntimeError error = error_from(errno);
  error.detail = std::move(detail);
  return error;
}

int open_at(int folder, const std::string& name, int flags, unsigned mode) {
  int fd;
  do {
    fd = ::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                  static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::size_t read_at(int fd, char* data, std::size_t size, std::int64_t at) {
  std::size_t have = 0;
  while (have < size) {
    const ssize_t got =
        ::pread(fd, data + have, size - have, static_cast<off_t>(at) + static_cast<off_t>(have));
    if (got < 0) {
      // A retry reads at the same offset, since have did not move.
      if (errno == EINTR) continue;
      throw last_error(FileMode::Input);
    }
    // Zero bytes means the end of the file: 4 bytes asked at offset 10 of a 12-byte file return 2.
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  return have;
}

void write_all_at(int fd, const char* data, std::size_t size, std::int64_t at) {
  while (size > 0) {
    const ssize_t done = ::pwrite(fd, data, size, static_cast<off_t>(at));
    if (done < 0) {
      if (errno == EINTR) continue;
      throw last_error(FileMode::Output);
    }
    data += done;
    at += done;
    size -= static_cast<std::size_t>(done);
  }
}

int duplicate(int fd) {
  // The copy is also closed on exec, like descriptors from open_at.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) throw last_error();
  return copy;
}

bool is_usable_name(std::string_view name) {
  // The two-character view keeps the NUL in the set; a plain literal would end before it.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace kestrel::file_calls
