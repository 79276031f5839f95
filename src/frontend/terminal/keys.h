#pragma once

#include <string>

namespace kestrel {

// What a key read from the terminal means to the console.
struct TerminalKey {
  enum class Kind { Ignored, Key, Close, Resize };
  Kind kind = Kind::Ignored;
  std::string key;  // for Kind::Key: one character, or two for an extended key
};

// Translates what the curses library read: a character (`function_key`
// false) or one of its key codes. Enter gives a carriage return, Backspace
// "\b"; arrows, function keys and the like give the PC's extended keys;
// Ctrl+C is the close request.
TerminalKey translate_key(bool function_key, unsigned code);

}  // namespace kestrel
