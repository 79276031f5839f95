// The window's picture of the screen: glyphs, colours and the cursor.
#include "frontend/window/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kestrel {
namespace {

// Reads one pixel of the frame as an Rgb value; x and y are pixel coordinates counted from zero.
Rgb pixel(const std::vector<std::uint8_t>& frame, int x, int y) {
  // The frame is stored row by row at three bytes per pixel, so pixel (2, 1) begins at byte
  // (kFrameWidth + 2) * 3.
  const std::size_t at = (static_cast<std::size_t>(y) * kFrameWidth + x) * 3;
  return {frame[at], frame[at + 1], frame[at + 2]};
}

// A cell of the frame as text: '#' for the foreground, '.' for the background,
// '?' for anything else.
std::string cell_picture(const std::vector<std::uint8_t>& frame, int row, int column, Rgb fg,
                         Rgb bg) {
  std::string picture;
  for (int y = 0; y < kGlyphHeight; ++y) {
    for (int x = 0; x < kGlyphWidth; ++x) {
      // Rows and columns count from 1, so row 3, column 5 begins at pixel x = 4 * kGlyphWidth, y =
      // 2 * kGlyphHeight.
      const Rgb p = pixel(frame, (column - 1) * kGlyphWidth + x, (row - 1) * kGlyphHeight + y);
      // Any colour other than the two expected ones shows as '?', so a stray colour cannot match a
      // picture.
      picture += p == fg ? '#' : p == bg ? '.' : '?';
    }
    picture += '\n';
  }
  return picture;
}

constexpr Rgb kYellow{0xFF, 0xFF, 0x55}, kRed{0xAA, 0x00, 0x00}, kWhite{0xFF, 0xFF, 0xFF},
    kBlue{0x00, 0x00, 0xAA}, kBlack{0, 0, 0};

const std::string kLetterA =
    "........\n"
    "........\n"
    "...#....\n"
    "..###...\n"
    ".##.##..\n"
    "##...##.\n"
    "##...##.\n"
    "#######.\n"
    "##...##.\n"
    "##...##.\n"
    "##...##.\n"
    "##...##.\n"
    "........\n"
    "........\n"
    "........\n"
    "........\n";

TEST(Frame, ACellShowsItsGlyphInItsColoursWithBrightBackgroundsShownDark) {
  TextScreen screen;
  screen.put(3, 5, Cell{'A', 14, 12});  // yellow on light red, shown on red
  const auto frame = render_frame(screen, true);
  EXPECT_EQ(cell_picture(frame, 3, 5, kYellow, kRed), kLetterA);
  // Its neighbours keep the screen's light grey on black.
  EXPECT_EQ(pixel(frame, 4 * kGlyphWidth - 1, 2 * kGlyphHeight + 8), kBlack);
  // Together with the check above, this tests the pixel just left and just right of the cell,
  // halfway down its row, so the cell's colours stay inside it.
  EXPECT_EQ(pixel(frame, 5 * kGlyphWidth, 2 * kGlyphHeight + 8), kBlack);
}

TEST(Frame, TheCursorIsALineAtTheFootOfItsCellWhileShownAndLit) {
  std::string blank, underline;
  for (int y = 0; y < kGlyphHeight; ++y) {
    blank += "........\n";
    // Rows kCursorTop and kCursorBottom are both lit; if they are the same number, one row is lit.
    underline += y == kCursorTop || y == kCursorBottom ? "########\n" : "........\n";
  }
  struct Case {
    bool shown, lit;
    int column;  // 81 while a full row waits for its line end
    const std::string& picture;
  };
  for (const Case c : {Case{true, true, 7, underline}, Case{true, false, 7, blank},
                       Case{false, true, 7, blank}, Case{true, true, 81, underline}}) {
    SCOPED_TRACE(::testing::Message() << c.shown << c.lit << c.column);
    TextScreen screen;
    screen.set_foreground(15);
    screen.set_background(1);
    screen.clear();
    // Column 81 has no cell of its own, so the cursor is drawn in the last column.
    const int cell = std::min(c.column, kColumns);
    screen.move_cursor(2, cell);
    // Printing at column 80 moves the column to 81 without wrapping, as the assertion below
    // checks.
    if (c.column > kColumns) screen.print(" ", false);
    ASSERT_EQ(screen.column(), c.column);
    screen.show_cursor(c.shown);
    // The second argument of render_frame decides whether the cursor is lit; the screen was
    // cleared in colours 15 on 1, which are drawn as white on blue.
    EXPECT_EQ(cell_picture(render_frame(screen, c.lit), 2, cell, kWhite, kBlue), c.picture);
  }
}

TEST(Font, TheBlocksAndLinesOfTheUpperHalfAreWhereThePcHasThem) {
  struct Case {
    unsigned char byte;
    std::uint8_t every_row;
  };
  // For each listed byte, every row of its glyph must equal every_row.
  for (const Case c : {Case{0xB3, 0x18}, Case{0xDB, 0xFF}, Case{0xDD, 0xF0}, Case{0xDE, 0x0F}}) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    for (std::uint8_t row : kFont[c.byte]) EXPECT_EQ(row, c.every_row);
  }
  // A space and byte 0 must draw nothing at all.
  for (std::uint8_t row : kFont[' ']) EXPECT_EQ(row, 0);
  for (std::uint8_t row : kFont[0]) EXPECT_EQ(row, 0);
}

}  // namespace
}  // namespace kestrel
