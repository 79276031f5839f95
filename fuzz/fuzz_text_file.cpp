// Arbitrary bytes as a file read by whole lines and by singles.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/file_table.h"
#include "console/runtime_error.h"

namespace {

const std::filesystem::path& folder() {
  static const std::filesystem::path path = [] {
    auto p =
        std::filesystem::temp_directory_path() / ("kestrel-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(folder() / "f.dat", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  kestrel::FileTable files(folder(), {.sync = false});
  files.try_begin_work();
  files.open("f.dat", kestrel::FileMode::Input, 1);
  std::size_t consumed = 0;
  for (;;) {
    try {
      consumed += files.read_whole_line(1).size();
      if (consumed > size) __builtin_trap();  // a line holds only bytes of the file
    } catch (const kestrel::RuntimeError& error) {
      if (error.number != 62) __builtin_trap();
      break;
    }
  }
  files.close(1);
  files.open("f.dat", kestrel::FileMode::Binary, 2);
  for (std::int64_t position = 1; position <= static_cast<std::int64_t>(size) + 4; position += 3) {
    files.read_float_at(2, position);
  }
  files.close(2);
  files.end_work(false);
  return 0;
}
