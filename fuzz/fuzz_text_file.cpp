// Arbitrary bytes as a file read by whole lines and by singles.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "console/file_table.h"
#include "console/runtime_error.h"
#include "fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    // The stream closes at the end of the block, so every byte is in the file before the table
    // reads it.
    std::ofstream out(kestrel::fuzz::folder() / "f.dat", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // With no stop callback, long line reads never throw ProgramStop.
  kestrel::FileTable files(kestrel::fuzz::folder(), {.stop_requested = {}, .sync = false});
  // open throws std::logic_error outside a piece of file work, so one begins first.
  files.try_begin_work();
  files.open("f.dat", kestrel::FileMode::Input, 1);
  std::size_t consumed = 0;
  while (const std::optional<std::string> line = files.read_whole_line(1)) {
    consumed += line->size();
    if (consumed > size) __builtin_trap();  // a line holds only bytes of the file
  }
  files.close(1);
  files.open("f.dat", kestrel::FileMode::Binary, 2);
  // Positions step by 3 up to four past the end, so reads straddle the end or lie beyond it: for
  // size 5, position 4 covers bytes 3 to 6, and its two bytes past the end read as zero.
  for (std::int64_t position = 1; position <= static_cast<std::int64_t>(size) + 4; position += 3) {
    files.read_float_at(2, position);
  }
  files.close(2);
  // False keeps nothing: the work folder is discarded and the lock released.
  files.end_work(false);
  return 0;
}
