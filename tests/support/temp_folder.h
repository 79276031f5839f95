#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#ifdef KESTREL_WATCH_LEFTOVERS
#include "support/leftovers.h"
#endif

namespace kestrel::testing {

// Removes a file or a folder with everything in it, a read-only folder too
// (a test's); nothing when it is not there.
inline void remove_tree(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path, ignored);
}

// A fresh folder in the temporary folder ($TMPDIR, else /tmp), named from
// `prefix`, that goes with everything in it. The tests, the benchmarks and
// the fuzz targets each give the console one of these: the console locks its
// folder and tidies its work files there, which it must never do in the
// shared temporary folder itself. In the tests (KESTREL_WATCH_LEFTOVERS), the
// folder goes with the test's process too, should that end first.
class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "kestrel-test") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a temporary folder");
    }
    path_ = pattern;
#ifdef KESTREL_WATCH_LEFTOVERS
    try {
      leftovers().watch_path(path_);
    } catch (...) {
      remove_tree(path_);
      throw;
    }
#endif
  }
  ~TempFolder() {
#ifdef KESTREL_WATCH_LEFTOVERS
    // Forgotten first: once gone, its name may be another test's.
    leftovers().forget_path(path_);
#endif
    remove_tree(path_);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kestrel::testing
