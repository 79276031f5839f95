/*
 * Maps a console error number to the one-line message that make_error puts in a RuntimeError. Any
 * number outside the listed constants, including 0 or a negative one, gets "Unprintable error", so
 * the box always has a message line.
 */
#include "console/runtime_error.h"

namespace kestrel {

std::string_view error_message(int number) {
  switch (number) {
    case error::kIllegalFunctionCall:
      return "Illegal function call";
    case error::kBadFileNameOrNumber:
      return "Bad file name or number";
    case error::kFileNotFound:
      return "File not found";
    case error::kBadFileMode:
      return "Bad file mode";
    case error::kFileAlreadyOpen:
      return "File already open";
    case error::kDeviceIoError:
      return "Device I/O error";
    case error::kDiskFull:
      return "Disk full";
    case error::kInputPastEndOfFile:
      return "Input past end of file";
    case error::kBadRecordNumber:
      return "Bad record number";
    case error::kBadFileName:
      return "Bad file name";
    case error::kTooManyFiles:
      return "Too many files";
    case error::kPermissionDenied:
      return "Permission denied";
    case error::kPathFileAccessError:
      return "Path/File access error";
    case error::kPathNotFound:
      return "Path not found";
    default:
      return "Unprintable error";
  }
}

}  // namespace kestrel
