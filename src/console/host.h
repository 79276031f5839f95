#pragma once

#include <string_view>

#include "console/key_queue.h"
#include "console/runtime_error.h"
#include "console/shared_screen.h"
#include "console/tune.h"

namespace kestrel {

// What the game thread and a front end share: the screen, the keyboard queue
// (which also carries the stop request) and the tune samples.
struct ConsoleIO {
  SharedScreen screen;
  KeyQueue keys;
  TuneStream tune;
};

// Time, waiting and the error box: what a front end or a test supplies.
class Host {
 public:
  virtual ~Host() = default;

  // Local wall-clock time.
  virtual double seconds_since_midnight() = 0;
  // The game found the key queue empty while polling a menu. Waits a little
  // (until a key comes or a short time passes); must not spin.
  virtual void idle_poll(ConsoleIO& io) = 0;
  // Returns after `seconds` (no limit when 0 or less) or at the next key
  // pressed after the call; a key already queued does not end it.
  virtual void wait_for_press(ConsoleIO& io, double seconds) = 0;
  // Waits the given time; only a stop ends it early.
  virtual void sleep(ConsoleIO& io, double seconds) = 0;
  // A console operation begins. A test host may ask for a stop here, as a
  // close request arriving at that very point would.
  virtual void operation_begins(ConsoleIO&) {}
  // Whether the files that a piece of file work keeps are synced to the disk
  // before they replace the old ones. Only a test host, whose folders are
  // thrown away, says no, so that its tests and fuzzing run at full speed.
  virtual bool syncs_files() const { return true; }
  // The Yes/No box titled "Unhandled Error #" and the number, with the
  // error's one-line message and, when it has one, the line that says what
  // the console was doing. True for Yes.
  virtual bool error_box(ConsoleIO& io, const RuntimeError& error) = 0;
};

}  // namespace kestrel
