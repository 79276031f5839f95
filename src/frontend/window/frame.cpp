/*
 * Paints the text screen into a packed RGB buffer, top row first: each cell's font glyph is
 * expanded dot by dot in its palette colours, and the cell under a lit, shown cursor has lines
 * kCursorTop to kCursorBottom forced to the foreground.
 */
#include "frontend/window/frame.h"

#include <algorithm>

namespace kestrel {

namespace {

void put_pixel(std::vector<std::uint8_t>& pixels, int x, int y, Rgb colour) {
  // Three bytes a pixel in rows of kFrameWidth: pixel (2, 1) starts at byte (1*640+2)*3 = 1926.
  const std::size_t at = (static_cast<std::size_t>(y) * kFrameWidth + x) * 3;
  pixels[at] = colour.red;
  pixels[at + 1] = colour.green;
  pixels[at + 2] = colour.blue;
}

}  // namespace

std::vector<std::uint8_t> render_frame(const TextScreen& screen, bool cursor_lit) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kFrameWidth) * kFrameHeight * 3);
  const bool cursor = cursor_lit && screen.cursor_shown();
  // A full row waits for its line end with the cursor past column 80; it
  // shows in the last column.
  const int cursor_row = screen.row();
  const int cursor_column = std::min(screen.column(), kColumns);

  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& cell = screen.at(row, column);
      const Rgb fg = kPalette[cell.fg & 15];
      // Only the low three bits pick the background, so 9 shows as 1.
      const Rgb bg = kPalette[cell.bg & 7];
      const Glyph& glyph = kFont[cell.ch];
      const bool under_cursor = cursor && row == cursor_row && column == cursor_column;
      for (int line = 0; line < kGlyphHeight; ++line) {
        const bool cursor_line = under_cursor && line >= kCursorTop && line <= kCursorBottom;
        const int y = (row - 1) * kGlyphHeight + line;
        for (int dot = 0; dot < kGlyphWidth; ++dot) {
          // Bit 7 is the leftmost dot: dot 2 tests mask 0x20.
          const bool lit = cursor_line || (glyph[line] & (0x80 >> dot)) != 0;
          put_pixel(pixels, (column - 1) * kGlyphWidth + dot, y, lit ? fg : bg);
        }
      }
    }
  }
  return pixels;
}

}  // namespace kestrel
