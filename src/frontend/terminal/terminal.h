#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "console/host.h"
#include "console/text_screen.h"
#include "frontend/game_thread.h"
#include "frontend/terminal/palette.h"

namespace kestrel {

// The console shown in a terminal through curses, on the main thread: the
// 80x25 screen cell by cell in its colours, the keys into the console's queue,
// Ctrl+C as the close request. It sleeps until a key, a change of the screen,
// a resize or the end of the game wakes it. The signals that would end the
// program are the close request while it holds the terminal, and a crash
// still gives the terminal back (see terminal_signals).
class Terminal {
 public:
  // Takes over the terminal; throws std::runtime_error when there is none, or
  // when it cannot show the game. Nothing is sent to a refused terminal.
  explicit Terminal(ConsoleIO& io);
  // Gives the terminal back as it was.
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Wakes the main thread; safe from any thread.
  void wake();
  // Shows the console and passes the keys on until the game has ended; true
  // then. When the terminal goes away, the game is asked to stop; false when
  // it has not ended half a second later (it may be stuck in a system call),
  // so that the program can end without it.
  bool run(const GameThread& game);
  // Gives the terminal back (also done on destruction). Only the game
  // thread's wake-ups stay until destruction.
  void close();
  // With a sound output the tunes are its; without, they are dropped here.
  void set_silent(bool silent) { silent_ = silent; }

 private:
  using Clock = std::chrono::steady_clock;

  bool large_enough() const;
  void drain_wake_pipe();
  void lose_terminal();
  void read_keys();
  void resize();
  void present();
  void draw_notice();
  void draw_cell(int row, int col, const Cell& cell);

  ConsoleIO& io_;
  bool open_ = false;
  bool silent_ = true;
  int wake_read_ = -1;
  int wake_write_ = -1;
  int saved_stderr_ = -1;
  // The terminal has hung up; the program ends at `give_up_` at the latest.
  bool gone_ = false;
  Clock::time_point give_up_;
  // Set by the first edit after a frame, so that a burst of edits wakes the
  // main thread once.
  std::atomic<bool> dirty_ = false;

  Palette palette_;
  TextScreen shown_;
  bool shown_valid_ = false;
  std::uint64_t shown_version_ = 0;
  bool notice_shown_ = false;
};

}  // namespace kestrel
