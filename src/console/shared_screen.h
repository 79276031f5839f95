#pragma once

#include <cstdint>
#include <mutex>

#include "console/text_screen.h"

namespace kestrel {

// The text screen as the game thread writes it and a front end samples it.
class SharedScreen {
 public:
  template <typename Edit>
  decltype(auto) edit(Edit&& edit) {
    std::lock_guard lock(mutex_);
    ++version_;
    return edit(screen_);
  }
  template <typename Read>
  decltype(auto) read(Read&& read) const {
    std::lock_guard lock(mutex_);
    return read(screen_);
  }
  TextScreen snapshot() const {
    std::lock_guard lock(mutex_);
    return screen_;
  }
  // Grows with every edit, so a front end redraws only after a change.
  std::uint64_t version() const {
    std::lock_guard lock(mutex_);
    return version_;
  }

 private:
  mutable std::mutex mutex_;
  TextScreen screen_;
  std::uint64_t version_ = 0;
};

}  // namespace kestrel
