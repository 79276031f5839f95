#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace kestrel {

// Keys are one character, or two for an extended key (a NUL byte and the
// scan code), as the keyboard gives them.
inline std::string extended_key(unsigned char scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}

// The keyboard queue shared by a front end (which presses keys) and the game
// thread (which takes them). It also carries the stop request, so that a stop
// wakes every wait at once.
//
// While a dialog is open (the error box), presses go to a queue of the
// dialog's own, which `poll`, `empty`, `size` and `wait_queued` then read; the
// keys queued for the game wait untouched until the dialog closes.
class KeyQueue {
 public:
  static constexpr std::size_t kCapacity = 15;
  using Clock = std::chrono::steady_clock;

  // Queues a key press; a full queue drops the key (the press still counts).
  bool press(std::string key);
  // The oldest key, or the empty text when none is queued.
  std::string poll();
  bool empty() const;
  std::size_t size() const;
  // Key presses since the queue was made.
  std::uint64_t presses() const;

  // Blocks until a key is pressed after `presses_seen` presses, the deadline
  // passes, or a stop is requested. Returns true for a press.
  bool wait_press(std::uint64_t presses_seen, Clock::time_point deadline);
  // Blocks until a key is queued, the deadline passes or a stop is requested.
  void wait_queued(Clock::time_point deadline);
  // Blocks for the given time unless a stop is requested.
  void sleep_until(Clock::time_point deadline);

  // Opens a dialog with an empty queue of its own; closing it throws away the
  // dialog's keys left unread and gives the game's queue back.
  void open_dialog();
  void close_dialog();

  void request_stop();
  bool stop_requested() const;

  // Threads blocked in a wait above right now. A press or a stop made while
  // it is above 0 comes during their wait.
  std::size_t waiting() const;

 private:
  // Waits on the condition, counted among the waiting threads meanwhile.
  template <typename Predicate>
  void wait(std::unique_lock<std::mutex>& lock, Clock::time_point deadline, Predicate done) {
    ++waiting_;
    changed_.wait_until(lock, deadline, done);
    --waiting_;
  }
  std::deque<std::string>& queue() { return dialog_open_ ? dialog_keys_ : keys_; }
  const std::deque<std::string>& queue() const { return dialog_open_ ? dialog_keys_ : keys_; }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> keys_;
  std::deque<std::string> dialog_keys_;
  bool dialog_open_ = false;
  std::uint64_t presses_ = 0;
  bool stop_ = false;
  std::size_t waiting_ = 0;
};

}  // namespace kestrel
