#include "frontend/terminal/keys.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "console/key_queue.h"
#include "frontend/cp437.h"

namespace kestrel {

namespace {

struct ScanCode {
  int curses_key;
  unsigned char scan_code;
};

// The PC keyboard's scan codes of the extended keys.
constexpr ScanCode kExtendedKeys[] = {
    {KEY_UP, 72},
    {KEY_DOWN, 80},
    {KEY_LEFT, 75},
    {KEY_RIGHT, 77},
    {KEY_HOME, 71},
    {KEY_END, 79},
    {KEY_PPAGE, 73},
    {KEY_NPAGE, 81},
    {KEY_IC, 82},
    {KEY_DC, 83},
    {KEY_A1, 71},
    {KEY_A3, 73},
    {KEY_B2, 76},
    {KEY_C1, 79},
    {KEY_C3, 81},
    {KEY_BTAB, 15},
    {KEY_F(1), 59},
    {KEY_F(2), 60},
    {KEY_F(3), 61},
    {KEY_F(4), 62},
    {KEY_F(5), 63},
    {KEY_F(6), 64},
    {KEY_F(7), 65},
    {KEY_F(8), 66},
    {KEY_F(9), 67},
    {KEY_F(10), 68},
    {KEY_F(11), 133},
    {KEY_F(12), 134},
    // Shift+F1 to Shift+F12, which terminals send as F13 to F24.
    {KEY_F(13), 84},
    {KEY_F(14), 85},
    {KEY_F(15), 86},
    {KEY_F(16), 87},
    {KEY_F(17), 88},
    {KEY_F(18), 89},
    {KEY_F(19), 90},
    {KEY_F(20), 91},
    {KEY_F(21), 92},
    {KEY_F(22), 93},
    {KEY_F(23), 135},
    {KEY_F(24), 136},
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
    for (const ScanCode& extended : kExtendedKeys) {
      if (extended.curses_key == curses_key) return key(extended_key(extended.scan_code));
    }
    return {};
  }
  switch (code) {
    case kCtrlC:
      return {TerminalKey::Kind::Close, {}};
    case '\r':
    case '\n':
      return key("\r");
    case '\b':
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
  if (code < 127) return key(std::string(1, static_cast<char>(code)));
  if (const auto byte = unicode_to_cp437(static_cast<char32_t>(code))) {
    return key(std::string(1, static_cast<char>(*byte)));
  }
  return {};
}

}  // namespace kestrel
