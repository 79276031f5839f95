#pragma once

// The system calls on files that the file table and the work folder share,
// each retried when a signal cuts it short, and what their error numbers mean
// to the game. Descriptors are plain ints and offsets 64-bit, so that no
// POSIX type shows here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/runtime_error.h"

namespace kestrel {

enum class FileMode {
  Binary,  // read and write, created when missing, never emptied
  Input,   // the file must exist
  Output,  // created, or emptied when it exists
};

namespace file_calls {

// The game's error for a failed call's errno. "No such file" is error 53 for a
// file that must exist, else 76.
RuntimeError error_from(int err, FileMode mode = FileMode::Binary);
// The same for the errno the last call left.
RuntimeError last_error(FileMode mode = FileMode::Binary);
// With a line under the message that says what the game was doing.
RuntimeError last_error(std::string detail);

// A file in a folder, never through a link, non-blocking (so that nothing in
// a file's place can hold the game up; it makes no difference to a regular
// file) and closed in a program that another starts. -1 and errno on failure.
int open_at(int folder, const std::string& name, int flags, unsigned mode = 0);
// Up to `size` bytes from `at`; fewer only at the end of the file. Throws the
// failure.
std::size_t read_at(int fd, char* data, std::size_t size, std::int64_t at);
// All of `size` bytes at `at`; throws the failure.
void write_all_at(int fd, const char* data, std::size_t size, std::int64_t at);
// A second descriptor of the same file; throws the failure.
int duplicate(int fd);

// A name that stays inside a folder: not empty, not "." or "..", no path
// separator and no NUL byte.
bool is_usable_name(std::string_view name);

}  // namespace file_calls
}  // namespace kestrel
