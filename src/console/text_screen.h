#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;
// Rows 1 to 24 scroll; row 25 is reached only by moving the cursor there.
inline constexpr int kScrollRows = 24;

struct Cell {
  unsigned char ch = ' ';
  std::uint8_t fg = 7;  // 0 to 15
  std::uint8_t bg = 0;  // 0 to 15; a front end shows 8 to 15 as 0 to 7
  friend bool operator==(const Cell&, const Cell&) = default;
};

// 80x25 cells, a cursor and the current colours. Rows and columns count from 1.
class TextScreen {
 public:
  TextScreen();

  void clear();  // every cell blank in the current colours, cursor to 1,1
  void set_foreground(int fg);
  void set_background(int bg);
  void move_cursor(int row, int col);
  // Writes text at the cursor. Past column 80 it goes on in the next row; a
  // character landing in column 80 leaves the next output to start the new row.
  void print(std::string_view text, bool end_line);
  // Before a piece of a line: start a new row when the piece would pass
  // column 80 and the cursor is not in column 1.
  void fit_on_line(std::size_t piece_length);
  void put(int row, int col, Cell cell);  // one cell, cursor unchanged

  int row() const { return row_; }
  // Column of the next character; 81 while a full row waits for its line end.
  int column() const { return col_; }
  int foreground() const { return fg_; }
  int background() const { return bg_; }
  bool cursor_shown() const { return cursor_shown_; }
  void show_cursor(bool shown) { cursor_shown_ = shown; }
  // Counts every scroll of rows 1 to 24, so that a caller can follow text it wrote.
  std::uint64_t scroll_count() const { return scrolls_; }

  const Cell& at(int row, int col) const { return cells_[index(row, col)]; }

  std::string row_text(int row) const;  // the 80 characters of a row
  // The 25 rows as text, one per line, trailing blanks kept.
  std::string to_string() const;

  friend bool operator==(const TextScreen&, const TextScreen&) = default;

 private:
  static std::size_t index(int row, int col) {
    return static_cast<std::size_t>((row - 1) * kColumns + (col - 1));
  }
  void new_line();
  void scroll();

  std::array<Cell, kColumns * kRows> cells_{};
  int row_ = 1;
  int col_ = 1;
  int fg_ = 7;
  int bg_ = 0;
  bool cursor_shown_ = false;
  std::uint64_t scrolls_ = 0;
};

}  // namespace kestrel
