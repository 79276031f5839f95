#pragma once

#include <string>
#include <string_view>

namespace kestrel {

// A failed console operation. The console shows it in the error box; it never
// reaches the game.
struct RuntimeError {
  int number;
  std::string message;
  // What the console was doing, shown under the message, when the number
  // alone would not tell the player which file is in the way; else empty.
  std::string detail = {};
};

// Thrown through the game thread when the program ends: the scoreboard's "n",
// a close request, or "No" in the error box. Nothing is saved on the way out.
struct ProgramStop {
  int exit_code = 0;
};

inline constexpr int kExitFailure = 1;

namespace error {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEndOfFile = 62;
inline constexpr int kBadRecordNumber = 63;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace error

// The one-line message shown with an error number.
std::string_view error_message(int number);

inline RuntimeError make_error(int number) {
  return RuntimeError{number, std::string(error_message(number))};
}

}  // namespace kestrel
