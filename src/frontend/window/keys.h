#pragma once

#include <string>

namespace kestrel {

// What a key pressed in the window does: a key for the console's queue (none
// when empty), and whether it asks the program to stop.
struct KeyAction {
  std::string key;
  bool stop = false;
  friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

// A character key from freeglut, with freeglut's modifier bits.
KeyAction window_key(unsigned char character, int modifiers);
// One of freeglut's special keys (arrows, function keys and the like).
KeyAction window_special_key(int key, int modifiers);

}  // namespace kestrel
