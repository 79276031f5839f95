#pragma once

#include "console/host.h"

namespace kestrel {

// Waits on the real clock, blocking on the key queue so that nothing spins,
// and draws the error box over the text screen. The terminal and the window
// both use it.
class RealTimeHost : public Host {
 public:
  double seconds_since_midnight() override;
  void idle_poll(ConsoleIO& io) override;
  void wait_for_press(ConsoleIO& io, double seconds) override;
  void sleep(ConsoleIO& io, double seconds) override;
  bool error_box(ConsoleIO& io, const RuntimeError& error) override;
};

// Draws the error box over a screen (which the caller restores afterwards).
void draw_error_box(TextScreen& screen, const RuntimeError& error);
// Reads a key of the error box: Yes for "y", "Y" and Enter; No for "n", "N"
// and Escape; nothing for any other key.
enum class BoxAnswer { None, Yes, No };
BoxAnswer error_box_answer(std::string_view key);

}  // namespace kestrel
