/*
 * Maps the PC's 16 foreground and 8 background colours onto curses. At set-up it chooses 16-colour
 * pairs, 8-colour pairs with bold for bright foregrounds, or attributes alone when the terminal
 * has no colours. `style` then reads that choice for each cell.
 */
#include "frontend/terminal/palette.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace kestrel {

namespace {

// The curses colour of each of the PC's colours 0 to 7.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr int kBright = 8;

// Numbers start at 1, leaving pair 0 as the terminal's own. Foreground 15 on background 7 gives 1
// + 15 + 112 = 128, the highest pair used.
short sixteen_pair(int fg, int bg) {
  return static_cast<short>(1 + fg + 16 * bg);
}
short curses_colour(int colour) {
  // Colour 12 gives COLOR_RED plus 8, the bright red of a 16-colour terminal.
  return static_cast<short>(kCursesColour[colour & 7] + (colour & kBright));
}

}  // namespace

void Palette::set_up() {
  if (!has_colors() || start_color() == ERR) return;
  // Pair 128 must exist, so more than 128 pairs are needed.
  if (COLORS >= 16 && COLOR_PAIRS > sixteen_pair(15, 7)) {
    kind_ = Kind::Sixteen;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 16; ++fg) {
        init_pair(sixteen_pair(fg, bg), curses_colour(fg), curses_colour(bg));
      }
    }
    return;
  }
  kind_ = Kind::Eight;
  pair_zero_ = COLOR_PAIRS <= 64;
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 8; ++fg) {
      const CellStyle s = style(fg, bg);
      if (s.pair != 0) init_pair(s.pair, kCursesColour[fg], kCursesColour[bg]);
    }
  }
}

CellStyle Palette::style(int foreground, int background) const {
  const int fg = foreground & 15;
  const int bg = background & 7;
  switch (kind_) {
    case Kind::Sixteen:
      return {A_NORMAL, sixteen_pair(fg, bg)};
    case Kind::Eight: {
      const unsigned bold = (fg & kBright) ? A_BOLD : A_NORMAL;
      const int index = (fg & 7) + 8 * bg;
      // With `pair_zero_`, index ^ 7 puts light grey on black (7) at pair 0 and black on black at
      // 7, fitting 64 combinations into pairs 0 to 63.
      return {bold, static_cast<short>(pair_zero_ ? index ^ 7 : index + 1)};
    }
    case Kind::Mono:
      break;
  }
  unsigned attributes = (fg & kBright) ? A_BOLD : A_NORMAL;
  // Without colours, any background but black shows as reverse video.
  if (bg != 0) attributes |= A_REVERSE;
  return {attributes, 0};
}

}  // namespace kestrel
