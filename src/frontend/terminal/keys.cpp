/*
 * Turns what curses reads into keys for the console. Curses key codes go through a fixed table to
 * the PC's two-character extended keys. Plain codes become one-byte characters, with most control
 * bytes dropped and characters above ASCII mapped back to code page 437.
 */
#include "frontend/terminal/keys.h"

// Defined before curses.h is included, so that its wide-character declarations are available.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "frontend/cp437.h"
#include "frontend/pc_keys.h"

namespace kestrel {

namespace {

struct ExtendedKey {
  int curses_key;
  PcKey pc_key;
};

// The curses library's keys that the PC gives as extended keys.
constexpr ExtendedKey kExtendedKeys[] = {
    {KEY_UP, PcKey::Up},
    {KEY_DOWN, PcKey::Down},
    {KEY_LEFT, PcKey::Left},
    {KEY_RIGHT, PcKey::Right},
    {KEY_HOME, PcKey::Home},
    {KEY_END, PcKey::End},
    {KEY_PPAGE, PcKey::PageUp},
    {KEY_NPAGE, PcKey::PageDown},
    {KEY_IC, PcKey::Insert},
    {KEY_DC, PcKey::Delete},
    // The keypad's corners and centre.
    {KEY_A1, PcKey::Home},
    {KEY_A3, PcKey::PageUp},
    {KEY_B2, PcKey::KeypadCentre},
    {KEY_C1, PcKey::End},
    {KEY_C3, PcKey::PageDown},
    {KEY_BTAB, PcKey::ShiftTab},
    {KEY_F(1), PcKey::F1},
    {KEY_F(2), PcKey::F2},
    {KEY_F(3), PcKey::F3},
    {KEY_F(4), PcKey::F4},
    {KEY_F(5), PcKey::F5},
    {KEY_F(6), PcKey::F6},
    {KEY_F(7), PcKey::F7},
    {KEY_F(8), PcKey::F8},
    {KEY_F(9), PcKey::F9},
    {KEY_F(10), PcKey::F10},
    {KEY_F(11), PcKey::F11},
    {KEY_F(12), PcKey::F12},
    // Shift+F1 to Shift+F12, which terminals send as F13 to F24.
    {KEY_F(13), PcKey::ShiftF1},
    {KEY_F(14), PcKey::ShiftF2},
    {KEY_F(15), PcKey::ShiftF3},
    {KEY_F(16), PcKey::ShiftF4},
    {KEY_F(17), PcKey::ShiftF5},
    {KEY_F(18), PcKey::ShiftF6},
    {KEY_F(19), PcKey::ShiftF7},
    {KEY_F(20), PcKey::ShiftF8},
    {KEY_F(21), PcKey::ShiftF9},
    {KEY_F(22), PcKey::ShiftF10},
    {KEY_F(23), PcKey::ShiftF11},
    {KEY_F(24), PcKey::ShiftF12},
};

constexpr unsigned kCtrlC = 3;
constexpr unsigned kEscape = 27;
constexpr unsigned kDelete = 127;

TerminalKey key(std::string text) {
  return {TerminalKey::Kind::Key, std::move(text)};
}

}  // namespace

TerminalKey translate_key(bool function_key, unsigned code) {
  if (function_key) {
    const int curses_key = static_cast<int>(code);
    if (curses_key == KEY_ENTER) return key("\r");
    if (curses_key == KEY_BACKSPACE) return key("\b");
    if (curses_key == KEY_RESIZE) return {TerminalKey::Kind::Resize, {}};
    // A linear search where the first match wins. Several curses keys share one PC key: KEY_HOME
    // and KEY_A1 both give Home. KEY_F(13) gives `extended_key(PcKey::ShiftF1)`.
    for (const ExtendedKey& extended : kExtendedKeys) {
      if (extended.curses_key == curses_key) return key(extended_key(extended.pc_key));
    }
    // Any other curses code becomes the default TerminalKey, Kind::Ignored.
    return {};
  }
  switch (code) {
    case kCtrlC:
      // Byte 3 never reaches the game as a key; it becomes the close request.
      return {TerminalKey::Kind::Close, {}};
    case '\r':
    case '\n':
      return key("\r");
    case '\b':
    // Both backspace conventions, 8 and 127, give the game "\b".
    case kDelete:
      return key("\b");
    case '\t':
      return key("\t");
    case kEscape:
      return key("\x1b");
    default:
      break;
  }
  // Other control characters are no keys of the game.
  if (code < 32) return {};
  // Printable ASCII from 32 to 126 passes through as its own byte.
  if (code < 127) return key(std::string(1, static_cast<char>(code)));
  // Here the code is at least 128, since 127 was handled above. A typed é becomes its code page
  // 437 byte, and a character the code page lacks is ignored.
  if (const auto byte = unicode_to_cp437(static_cast<char32_t>(code))) {
    return key(std::string(1, static_cast<char>(*byte)));
  }
  return {};
}

}  // namespace kestrel
