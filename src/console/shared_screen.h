#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>

#include "console/text_screen.h"

namespace kestrel {

// The text screen as the game thread writes it and a front end samples it.
class SharedScreen {
 public:
  // Called on the editing thread after every edit, once the screen is
  // unlocked, so that a front end can wake up and redraw. Set it before the
  // screen is shared.
  void on_change(std::function<void()> notify) { notify_ = std::move(notify); }

  template <typename Edit>
  decltype(auto) edit(Edit&& edit) {
    const Notify notify{notify_};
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
  struct Notify {
    const std::function<void()>& notify;
    ~Notify() {
      if (notify) notify();
    }
  };

  std::function<void()> notify_;
  mutable std::mutex mutex_;
  TextScreen screen_;
  std::uint64_t version_ = 0;
};

}  // namespace kestrel
