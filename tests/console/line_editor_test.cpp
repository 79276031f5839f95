/*
 * Drives the console's line entry the way the game does: each test scripts calls on `g.con` inside
 * a headless `Session`, types keys into it, runs it, and checks the text or number returned along
 * with the echoed screen. The last test checks `is_number_prefix`, which decides which keys number
 * entry keeps, on its own.
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "support/headless.h"

namespace kestrel {
namespace {

using testing::Session;

// Typed entries at the cursor, through the console as the game calls it.
TEST(ReadLine, EchoesTheEntryAfterThePrompt) {
  std::string got;
  Session s([&](Game& g) {
    g.con.print_text("enter a save player name", false);
    g.con.print_text("? ", false);
    got = g.con.read_line();
    g.con.print_text("next", true);
  });
  // The backspace erases the b, so "ac d" is returned; the echo follows the prompt on its row and
  // ends that row, so "next" starts the following one.
  s.type("ab\bc d").run();
  EXPECT_EQ(got, "ac d");
  EXPECT_EQ(s.text(), "enter a save player name? ac d\nnext\n");
  EXPECT_TRUE(s.stopped());
}

TEST(ReadLine, RefusesCommasOutsideQuotes) {
  std::string got;
  Session s([&](Game& g) { got = g.con.read_line(); });
  // Commas outside quotes are dropped while the quotes and the comma between them stay: "a,b"
  // becomes "ab" and ",e" becomes "e".
  s.type("a,b\"c,d\",e").run();
  EXPECT_EQ(got, "ab\"c,d\"e");
}

TEST(ReadLine, TabMovesToTheNextMultipleOfEight) {
  std::string got;
  Session s([&](Game& g) {
    g.con.print_text("? ", false);
    got = g.con.read_line();
  });
  s.type("ab\tc").run();
  // The entry starts in column 3: a and b fill columns 3 and 4, the tab
  // reaches column 9.
  EXPECT_EQ(got, "ab    c");
}

TEST(ReadLine, KeepsAtMost255Characters) {
  std::string got;
  Session s([&](Game& g) { got = g.con.read_line(); });
  // Of 300 typed characters only the first 255 are kept.
  s.type(std::string(300, 'x')).run();
  EXPECT_EQ(got, std::string(255, 'x'));
}

TEST(ReadLine, BackspaceAcrossARowEnd) {
  std::string got;
  Session s([&](Game& g) {
    g.con.print_text(std::string(78, '-'), false);
    got = g.con.read_line();
  });
  // After the 78-column prompt, a and b fill columns 79 and 80 and c wraps to row 2; the three
  // backspaces remove d, c and b, crossing back onto row 1, so z lands in column 80 and row 2 is
  // blank again.
  s.type("abcd\b\b\bz").run();
  EXPECT_EQ(got, "az");
  EXPECT_EQ(s.row(1), std::string(78, '-') + "az");
  EXPECT_EQ(s.row(2), std::string(80, ' '));
}

TEST(ReadNumber, RefusesKeysThatMakeNoNumber) {
  struct Case {
    const char* typed;
    float value;
  };
  // A refused key is skipped and typing goes on: "1.2.3" loses its second dot to give 1.23, "9e99"
  // loses its last 9 to give 9e9, and "-" or "." alone reads as 0.
  const Case cases[] = {
      {"", 0.0f},     {"12", 12.0f},      {"2.5", 2.5f},    {"-7", -7.0f},
      {"1a2", 12.0f}, {"1.2.3", 1.23f},   {"1e3", 1000.0f}, {"-", 0.0f},
      {".", 0.0f},    {"1,000", 1000.0f}, {"9e99", 9e9f},   {" 4 2", 42.0f},
  };
  for (const Case& c : cases) {
    float got = -1;
    Session s([&](Game& g) { got = g.con.read_number(); });
    s.type(c.typed).run();
    EXPECT_EQ(got, c.value) << "typed \"" << c.typed << "\"";
  }
}

TEST(NumberPrefix, AcceptsTheStartOfEveryNumber) {
  // "2D3" shows that D is accepted as an exponent letter as well as e.
  for (const char* text :
       {"", "-", "+", ".", "-.", "1", "1.", "1.5", ".5", "1e", "1e-", "1e-5", "2D3"}) {
    EXPECT_TRUE(is_number_prefix(text)) << text;
  }
  for (const char* text : {"e", "a", "1..", "--1", "1e5e", "1 ", ".e1", "1e400"}) {
    EXPECT_FALSE(is_number_prefix(text)) << text;
  }
}

}  // namespace
}  // namespace kestrel
