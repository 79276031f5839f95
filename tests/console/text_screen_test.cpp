/*
 * Tests the 80 by 25 `TextScreen` directly, with no console around it. The tests cover its
 * starting colours and cursor, clearing, the colours stored in each cell, wrapping at column 80,
 * `fit_on_line`, and scrolling, where rows 1 to 24 move and row 25 stays put.
 */
#include "console/text_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrel {
namespace {

// Joins rows `from` to `to`, both included, each with its trailing blanks cut and a "|" after it.
// For an all-blank row `find_last_not_of` gives npos, and npos + 1 wraps to 0, so the whole row is
// erased and only "|" remains.
std::string rows(const TextScreen& s, int from, int to) {
  std::string text;
  for (int r = from; r <= to; ++r) {
    std::string line = s.row_text(r);
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "|";
  }
  return text;
}

TEST(TextScreen, StartsLightGreyOnBlackWithTheCursorHome) {
  TextScreen s;
  EXPECT_EQ(s.foreground(), 7);
  EXPECT_EQ(s.background(), 0);
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.column(), 1);
  // Row 25, column 80 is the last cell; every cell starts as a blank in colour 7 on 0.
  EXPECT_EQ(s.at(25, 80), (Cell{' ', 7, 0}));
}

TEST(TextScreen, ClearUsesTheCurrentColours) {
  TextScreen s;
  s.print("abc", true);
  s.set_foreground(15);
  s.set_background(1);
  // Clearing fills every cell with the current colours, not the starting ones, and sends the
  // cursor home.
  s.clear();
  EXPECT_EQ(s.at(1, 1), (Cell{' ', 15, 1}));
  EXPECT_EQ(s.at(25, 80), (Cell{' ', 15, 1}));
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.column(), 1);
}

TEST(TextScreen, ColoursStayWithTheCellsWrittenInThem) {
  TextScreen s;
  s.set_foreground(4);
  s.print("a", false);
  s.set_foreground(2);
  s.set_background(12);
  s.print("b", false);
  EXPECT_EQ(s.at(1, 1), (Cell{'a', 4, 0}));
  EXPECT_EQ(s.at(1, 2), (Cell{'b', 2, 12}));
}

TEST(TextScreen, PrintingWrapsAndEndsLines) {
  struct Case {
    const char* name;
    int before;  // characters printed first, without a line end
    int length;  // the piece
    bool end_line;
    const char* then;  // printed after, without a line end
    int row, column;   // cursor at the end
  };
  // A piece that fills column 80 leaves the cursor on the next row, so a line end after it does
  // not add a blank row. In the last case, 75 + 10 = 85 characters: the last 5 wrap onto row 2,
  // leaving the cursor in column 6.
  const Case cases[] = {
      // A line of exactly 80 characters leaves no blank row.
      {"exactly 80 with line end", 0, 80, true, "", 2, 1},
      {"exactly 80 then more", 0, 80, false, "x", 2, 2},
      {"81 characters", 0, 81, false, "", 2, 2},
      {"79 then line end", 0, 79, true, "", 2, 1},
      {"piece ending in column 80", 70, 10, true, "", 2, 1},
      {"piece passing column 80", 75, 10, false, "", 2, 6},
  };
  for (const Case& c : cases) {
    TextScreen s;
    s.print(std::string(static_cast<std::size_t>(c.before), '-'), false);
    s.print(std::string(static_cast<std::size_t>(c.length), '#'), c.end_line);
    s.print(c.then, false);
    EXPECT_EQ(s.row(), c.row) << c.name;
    EXPECT_EQ(s.column(), c.column) << c.name;
  }
}

TEST(TextScreen, FitOnLineMovesAPieceThatWouldPassColumn80) {
  TextScreen s;
  s.print(std::string(75, '-'), false);
  s.fit_on_line(5);  // columns 76 to 80: fits
  EXPECT_EQ(s.row(), 1);
  s.fit_on_line(6);  // would pass column 80
  EXPECT_EQ(s.row(), 2);
  EXPECT_EQ(s.column(), 1);
  s.fit_on_line(200);  // in column 1 nothing moves, however long the piece
  EXPECT_EQ(s.row(), 2);

  TextScreen full;
  full.print(std::string(80, '-'), false);
  full.fit_on_line(0);  // an empty piece never moves on
  EXPECT_EQ(full.row(), 1);
  full.fit_on_line(1);
  EXPECT_EQ(full.row(), 2);
  EXPECT_EQ(full.column(), 1);
}

TEST(TextScreen, RowsOneTo24ScrollAndRow25Stays) {
  TextScreen s;
  s.move_cursor(25, 1);
  s.print("status", false);
  s.move_cursor(1, 1);
  for (int i = 1; i <= 26; ++i) s.print("line " + std::to_string(i), true);
  // 26 lines and their ends on 24 rows: three scrolls.
  EXPECT_EQ(rows(s, 1, 2), "line 4|line 5|");
  EXPECT_EQ(rows(s, 23, 25), "line 26||status|");
  // After the last line end the cursor sits on row 24; scrolling never takes it onto row 25.
  EXPECT_EQ(s.row(), 24);
  EXPECT_EQ(s.scroll_count(), 3u);
}

TEST(TextScreen, ALineEndOnRow25ScrollsTheRowsAbove) {
  TextScreen s;
  s.print("top", true);
  s.move_cursor(25, 1);
  // A line end on row 25 scrolls rows 1 to 24 instead, so "top" leaves row 1 and the cursor goes
  // to row 24, while "bottom" stays on row 25.
  s.print("bottom", true);
  EXPECT_EQ(s.row(), 24);
  EXPECT_EQ(rows(s, 1, 1), "|");
  EXPECT_EQ(rows(s, 25, 25), "bottom|");
}

}  // namespace
}  // namespace kestrel
