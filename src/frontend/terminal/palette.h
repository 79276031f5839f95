#pragma once

namespace kestrel {

// How a cell's colours are drawn: curses attributes and a colour pair.
struct CellStyle {
  unsigned attributes = 0;
  short pair = 0;
};

// The 16 text colours on whatever the terminal has: 16 colours as they are;
// 8 colours with bold for the bright foregrounds; none with bold and reverse.
// Backgrounds 8 to 15 show as 0 to 7.
class Palette {
 public:
  // Call once curses has started.
  void set_up();
  CellStyle style(int foreground, int background) const;

 private:
  enum class Kind { Mono, Eight, Sixteen };
  Kind kind_ = Kind::Mono;
  // With 8 colours and only 64 pairs, light grey on black takes pair 0, the
  // terminal's own colours.
  bool pair_zero_ = false;
};

}  // namespace kestrel
