#pragma once

#include <filesystem>

#include "support/temp_folder.h"

namespace kestrel::fuzz {

// The fuzz target's own folder for the game's files, removed when the target
// ends.
inline const std::filesystem::path& folder() {
  static const testing::TempFolder made("kestrel-fuzz");
  return made.path();
}

}  // namespace kestrel::fuzz
