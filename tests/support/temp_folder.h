#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace kestrel::testing {

// A fresh folder in the temporary folder ($TMPDIR, else /tmp), named from
// `prefix`, that goes with everything in it. The tests, the benchmarks and
// the fuzz targets each give the console one of these: the console locks its
// folder and tidies its work files there, which it must never do in the
// shared temporary folder itself.
class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "kestrel-test") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a temporary folder");
    }
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    // Everything writable again first, so that a test's read-only folder
    // goes too.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kestrel::testing
