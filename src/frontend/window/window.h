#pragma once

#include <functional>
#include <string_view>

#include "console/host.h"

namespace kestrel {

// The console shown in a window of 640x400 pixels through freeglut and
// OpenGL, on the main thread. Keys go into the console's queue; the close
// button, Alt+F4 and Ctrl+C request a stop, which ends the game (freeglut
// never reports the Break key, so Ctrl+C stands in for Ctrl+Break).

// Opens the window. When it cannot (no display, no OpenGL), or when freeglut
// fails later, `cannot_go_on` runs with the reason; it must end the program.
void open_window(ConsoleIO& io, std::function<void(std::string_view reason)> cannot_go_on);

// Wakes the window's loop from any thread, so that it looks at `finished()`
// at once: the game thread calls it as the game ends.
void wake_window();

// Shows the screen and takes keys until `finished()` turns true or the window
// is closed. `finished()` is looked at whenever the loop wakes: at a key, a
// change of the screen, the cursor's blink and `wake_window`.
void run_window(std::function<bool()> finished);

}  // namespace kestrel
