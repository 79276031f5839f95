/*
 * Supplies real-clock time and waiting to the game thread by blocking in the shared key queue's
 * waits, each given a deadline built by after. error_box saves the screen and moves the key queue
 * to a dialog queue. It then draws the box and polls until Yes, No or a stop, and redraws the
 * saved screen before the dialog closes.
 */
#include "console/real_time_host.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>

namespace kestrel {

namespace {

using Clock = KeyQueue::Clock;

Clock::time_point after(double seconds) {
  // Far enough for "no limit" without overflowing the clock.
  constexpr double kLongest = 60.0 * 60 * 24 * 365;
  // Zero, negative and very long times all become one year, so "no limit" still gives the clock a
  // finite deadline.
  const double bounded = seconds > 0 ? std::min(seconds, kLongest) : kLongest;
  return Clock::now() +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bounded));
}

}  // namespace

double RealTimeHost::seconds_since_midnight() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  // The tm holds only whole seconds, so the sub-second part is measured as the gap between now and
  // its time_t.
  const double fraction =
      std::chrono::duration<double>(now - std::chrono::system_clock::from_time_t(seconds)).count();
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

void RealTimeHost::idle_poll(ConsoleIO& io) {
  io.keys.wait_queued(after(1.0));
}

void RealTimeHost::wait_for_press(ConsoleIO& io, double seconds) {
  // The press count read at the call is the baseline, so only a press made after this point ends
  // the wait.
  io.keys.wait_press(io.keys.presses(), after(seconds));
}

void RealTimeHost::sleep(ConsoleIO& io, double seconds) {
  // A time of 0 or less returns at once here, unlike wait_for_press, where it means no limit.
  if (seconds > 0) io.keys.sleep_until(after(seconds));
}

void draw_error_box(TextScreen& screen, const RuntimeError& error) {
  constexpr int kTop = 9, kLeft = 17, kWidth = 46, kHeight = 7;
  constexpr std::uint8_t kFg = 15, kBg = 4;
  const std::string lines[kHeight] = {
      "+" + std::string(kWidth - 2, '-') + "+",
      "Unhandled Error #" + std::to_string(error.number),
      error.message,
      error.detail,
      "Continue?",
      "y/Enter = Yes     n/Esc = No (end program)",
      "+" + std::string(kWidth - 2, '-') + "+",
  };
  for (int r = 0; r < kHeight; ++r) {
    std::string text = lines[r];
    // Inner rows become "| " plus the text cut to 42 characters, padded to 45 and closed with "|",
    // so every row fills exactly 46 cells.
    if (r > 0 && r < kHeight - 1) {
      text = "| " + text.substr(0, kWidth - 4);
      text.resize(kWidth - 1, ' ');
      text += "|";
    }
    for (int c = 0; c < kWidth; ++c) {
      screen.put(kTop + r, kLeft + c, Cell{static_cast<unsigned char>(text[c]), kFg, kBg});
    }
  }
}

BoxAnswer error_box_answer(std::string_view key) {
  if (key == "y" || key == "Y" || key == "\r") return BoxAnswer::Yes;
  if (key == "n" || key == "N" || key == "\x1b") return BoxAnswer::No;
  return BoxAnswer::None;
}

bool RealTimeHost::error_box(ConsoleIO& io, const RuntimeError& error) {
  const TextScreen saved = io.screen.snapshot();
  // The box answers only keys pressed while it shows; the keys typed ahead
  // for the game stay queued for the game.
  struct Dialog {
    KeyQueue& keys;
    explicit Dialog(KeyQueue& k) : keys(k) { keys.open_dialog(); }
    ~Dialog() { keys.close_dialog(); }
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;
  } dialog(io.keys);
  io.screen.edit([&](TextScreen& s) { draw_error_box(s, error); });
  BoxAnswer answer = BoxAnswer::None;
  // A stop ends the loop with the answer still None, so the box returns true and the stop flag
  // stays set in the queue.
  while (answer == BoxAnswer::None && !io.keys.stop_requested()) {
    const std::string key = io.keys.poll();
    if (key.empty()) {
      // Waiting up to a second for a key keeps the loop from spinning between polls.
      io.keys.wait_queued(after(1.0));
    } else {
      answer = error_box_answer(key);
    }
  }
  io.screen.edit([&](TextScreen& s) { s = saved; });
  return answer != BoxAnswer::No;
}

}  // namespace kestrel
