/*
 * Implements the key queue, with every operation taking the one mutex so the front end's presses
 * and the game thread's reads never interleave. Presses, stops and dialog closes notify the one
 * condition variable. The three waits share a private helper that counts blocked threads and
 * returns at the deadline or once its predicate holds. Every read goes through queue(), which
 * picks the dialog's deque while a dialog is open.
 */
#include "console/key_queue.h"

namespace kestrel {

bool KeyQueue::press(std::string key) {
  std::lock_guard lock(mutex_);
  ++presses_;
  std::deque<std::string>& keys = queue();
  // The capacity check counts only the queue in use, so a full game queue does not block presses
  // made for an open dialog.
  const bool queued = keys.size() < kCapacity;
  if (queued) keys.push_back(std::move(key));
  changed_.notify_all();
  return queued;
}

std::string KeyQueue::poll() {
  std::lock_guard lock(mutex_);
  std::deque<std::string>& keys = queue();
  if (keys.empty()) return {};
  std::string key = std::move(keys.front());
  keys.pop_front();
  return key;
}

bool KeyQueue::empty() const {
  std::lock_guard lock(mutex_);
  return queue().empty();
}

std::size_t KeyQueue::size() const {
  std::lock_guard lock(mutex_);
  return queue().size();
}

std::uint64_t KeyQueue::presses() const {
  std::lock_guard lock(mutex_);
  return presses_;
}

bool KeyQueue::wait_press(std::uint64_t presses_seen, Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  // The wait compares press counts, not queue contents, so a key queued before the call does not
  // end it, while a dropped key still does.
  wait(lock, deadline, [&] { return stop_ || presses_ != presses_seen; });
  return presses_ != presses_seen;
}

void KeyQueue::wait_queued(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  wait(lock, deadline, [&] { return stop_ || !queue().empty(); });
}

void KeyQueue::sleep_until(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  wait(lock, deadline, [&] { return stop_; });
}

void KeyQueue::open_dialog() {
  std::lock_guard lock(mutex_);
  dialog_keys_.clear();
  dialog_open_ = true;
}

void KeyQueue::close_dialog() {
  std::lock_guard lock(mutex_);
  dialog_keys_.clear();
  dialog_open_ = false;
  // A wait for the game's keys may find some again.
  changed_.notify_all();
}

void KeyQueue::request_stop() {
  std::lock_guard lock(mutex_);
  stop_ = true;
  changed_.notify_all();
}

bool KeyQueue::stop_requested() const {
  std::lock_guard lock(mutex_);
  return stop_;
}

std::size_t KeyQueue::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

}  // namespace kestrel
