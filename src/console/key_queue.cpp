#include "console/key_queue.h"

namespace kestrel {

bool KeyQueue::press(std::string key) {
  std::lock_guard lock(mutex_);
  ++presses_;
  const bool queued = keys_.size() < kCapacity;
  if (queued) keys_.push_back(std::move(key));
  changed_.notify_all();
  return queued;
}

std::string KeyQueue::poll() {
  std::lock_guard lock(mutex_);
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

bool KeyQueue::empty() const {
  std::lock_guard lock(mutex_);
  return keys_.empty();
}

std::size_t KeyQueue::size() const {
  std::lock_guard lock(mutex_);
  return keys_.size();
}

std::uint64_t KeyQueue::presses() const {
  std::lock_guard lock(mutex_);
  return presses_;
}

bool KeyQueue::wait_press(std::uint64_t presses_seen, Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  changed_.wait_until(lock, deadline, [&] { return stop_ || presses_ != presses_seen; });
  return presses_ != presses_seen;
}

void KeyQueue::wait_queued(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  changed_.wait_until(lock, deadline, [&] { return stop_ || !keys_.empty(); });
}

void KeyQueue::sleep_until(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  changed_.wait_until(lock, deadline, [&] { return stop_; });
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

}  // namespace kestrel
