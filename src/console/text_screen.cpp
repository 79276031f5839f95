/*
 * Keeps the 80x25 cells in one flat row-major array addressed from 1,1, with a cursor and current
 * colours. print writes cell by cell and wraps through new_line. new_line scrolls rows 1 to 24 up
 * one row and blanks row 24 in the current colours, leaving row 25 untouched.
 */
#include "console/text_screen.h"

#include <algorithm>

namespace kestrel {

TextScreen::TextScreen() {
  clear();
}

void TextScreen::clear() {
  const Cell blank{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  cells_.fill(blank);
  row_ = 1;
  col_ = 1;
}

void TextScreen::set_foreground(int fg) {
  fg_ = fg;
}
void TextScreen::set_background(int bg) {
  bg_ = bg;
}

void TextScreen::move_cursor(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kColumns);
}

void TextScreen::put(int row, int col, Cell cell) {
  cells_[index(row, col)] = cell;
}

void TextScreen::scroll() {
  // Rows 2 to 24 are copied onto rows 1 to 23; std::copy suits this overlap because the
  // destination starts before the source.
  std::copy(cells_.begin() + kColumns, cells_.begin() + kColumns * kScrollRows, cells_.begin());
  const Cell blank{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  std::fill(cells_.begin() + kColumns * (kScrollRows - 1), cells_.begin() + kColumns * kScrollRows,
            blank);
  ++scrolls_;
}

void TextScreen::new_line() {
  col_ = 1;
  if (row_ < kScrollRows) {
    ++row_;
  } else {
    // Row 24, or row 25 reached by moving the cursor: rows 1 to 24 scroll.
    scroll();
    row_ = kScrollRows;
  }
}

void TextScreen::print(std::string_view text, bool end_line) {
  for (char c : text) {
    // The wrap is checked before each character, not after, so a character in column 80 leaves
    // col_ at 81 and a following end_line moves down only once.
    if (col_ > kColumns) new_line();
    cells_[index(row_, col_)] = Cell{static_cast<unsigned char>(c), static_cast<std::uint8_t>(fg_),
                                     static_cast<std::uint8_t>(bg_)};
    ++col_;
  }
  if (end_line) new_line();
}

void TextScreen::fit_on_line(std::size_t piece_length) {
  // In column 1 a piece already starts a fresh row, so no blank row is added, even for a piece
  // longer than 80.
  if (col_ == 1) return;
  if (static_cast<std::size_t>(col_ - 1) + piece_length > kColumns) new_line();
}

std::string TextScreen::row_text(int row) const {
  std::string text(kColumns, ' ');
  for (int col = 1; col <= kColumns; ++col) text[col - 1] = static_cast<char>(at(row, col).ch);
  return text;
}

std::string TextScreen::to_string() const {
  std::string text;
  for (int row = 1; row <= kRows; ++row) {
    text += row_text(row);
    text += '\n';
  }
  return text;
}

}  // namespace kestrel
