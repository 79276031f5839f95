/*
 * Runs the main-screen step in a headless Session with chosen GameState values, and checks the
 * drawn text, the colours of each cell, and what each key does or refuses. The cases cover a spell
 * name that wraps, score formatting, keys outside the menu, refusal messages with their pause
 * lengths, and the shop counter that each draw advances while the shop lies in ruins.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/core_fixture.h"
#include "support/headless.h"

namespace kestrel {
namespace {

using testing::Session;

TEST(MainScreen, ShowsThePlayerInWhiteOnBlack) {
  Session s([](Game& g) {
    // Sets other colours before the step, so the checks below show that the step sets white on
    // black itself.
    g.con.set_colour(4, 1);
    run_game(g, Step::MainScreen);
  });
  GameState& st = s.state();
  st.continues = 3;
  // 1234.5 is shown as written, while the empty spells[1] shows a blank name and 0 MP.
  st.score = 1234.5f;
  st.blessings = 17;
  st.spells[0] = {"fireball", "att", "attacking", 60, 31};
  st.spells[2] = {"doze", "sle", "put to sleep", 5, 25};
  s.run();
  EXPECT_EQ(s.text(), testing::main_screen(" 3 continues left |score: 1234.5",
                                           "spell 1:fireball|type:attacking needs: 31 MP\n"
                                           "spell 2:|type: needs: 0 MP\n"
                                           "spell 3:doze|type:put to sleep needs: 25 MP\n",
                                           "17"));
  // 25 rows of 80 columns; 'F' and '0' are the expected foreground and background of each cell.
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(s.foregrounds(row), std::string(80, 'F'));
    EXPECT_EQ(s.backgrounds(row), std::string(80, '0'));
  }
}

TEST(MainScreen, LongSpellNameMovesToTheNextRowAndBigScoresUseENotation) {
  Session s(Step::MainScreen);
  GameState& st = s.state();
  st.continues = 12;
  st.score = 12345678;
  // "spell 2:" takes 8 columns, and 8 + 75 = 83 is over 80, so the name starts a new row. After
  // the 75 columns of the name, 75 + 6 = 81 leaves no room for "|type:", which wraps again.
  st.spells[1] = {std::string(75, 'n'), "hea", "healing", 10, 10};
  s.run();
  // The name does not fit after "spell 2:", and "|type:" no longer fits
  // after the name: every later row moves down two.
  EXPECT_EQ(s.text(), testing::main_screen(" 12 continues left |score: 1.234568E+07",
                                           "spell 1:|type: needs: 0 MP\n"
                                           "spell 2:\n" +
                                               std::string(75, 'n') +
                                               "\n"
                                               "|type:healing needs: 10 MP\n"
                                               "spell 3:|type: needs: 0 MP\n",
                                           "0"));
}

TEST(MainScreen, IgnoresKeysOutsideTheMenu) {
  Session s(Step::MainScreen);
  s.state().continues = 12;
  // Letters, a space, CR, Escape and the two-byte extended key "\0H" all leave the screen
  // unchanged.
  s.press("aA Q\r\x1b").press_key(std::string("\0H", 2)).run();
  EXPECT_EQ(s.text(), testing::kFreshMainScreen);
  EXPECT_FALSE(s.stopped());
  // The next menu key is still taken.
  s.press("7").run();
  EXPECT_EQ(s.row(6).substr(0, 25), "press any key to continue");
}

TEST(MainScreen, RefusedKeysShowTheirMessageAndPause) {
  struct Case {
    const char* what;
    std::string status;
    float demolished;
    const char* key;
    std::string message;
    double pause;
  };
  const Case cases[] = {
      {"no spell type yet", "", 0, "2", "enter a spell type first!", 3},
      {"asleep", "sle", 0, "3", "you are too tired to do business at a shop!", 5},
      {"asleep, shop in ruins", "sle", 1, "3", "you are too tired to do business at a shop!", 5},
      {"shop in ruins", "poi", 1, "3", "you blew up the store! It is demolished!", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s(Step::MainScreen);
    s.state().player_status = c.status;
    s.state().shop_demolished = c.demolished;
    s.state().continues = 12;
    s.press(c.key).run();
    EXPECT_EQ(s.text(), std::string(testing::kFreshMainScreen) + c.message + "\n");
    s.let_pause_run_out().run();
    EXPECT_EQ(s.waited(), c.pause);
    EXPECT_EQ(s.text(), testing::kFreshMainScreen);
    // A refused key never lights the incense.
    EXPECT_EQ(s.state().shop_incense_lit, 0);
  }
}

// Every draw counts while the shop lies in ruins, however it comes about; the
// 100th already offers the shop. Pressing "3" to end each pause tries again.
TEST(MainScreen, ShopStandsAgainOnTheHundredthDraw) {
  Session s(Step::MainScreen);
  s.state().shop_demolished = 1;
  s.press(std::string(99, '3')).run();
  EXPECT_EQ(s.state().shop_rebuild_count, 99);
  EXPECT_EQ(s.row(20).substr(0, 40), "you blew up the store! It is demolished!");
  // This draw makes the 100th, which brings the shop back, resets the counter and lights the
  // incense.
  s.press("3").run();
  EXPECT_EQ(s.state().shop_demolished, 0);
  EXPECT_EQ(s.state().shop_rebuild_count, 0);
  EXPECT_EQ(s.state().shop_incense_lit, 1);
}

TEST(MainScreen, ACounterPastAHundredNeverBringsTheShopBack) {
  Session s(Step::MainScreen);
  s.state().shop_demolished = 1;
  s.state().shop_rebuild_count = 100;
  // The shop returns only on the 100th draw itself: from 100 the counter moves on to 101 and 102,
  // and the shop stays demolished.
  s.press("33").run();
  EXPECT_EQ(s.state().shop_demolished, 1);
  EXPECT_EQ(s.state().shop_rebuild_count, 102);
  EXPECT_EQ(s.row(20).substr(0, 40), "you blew up the store! It is demolished!");
}

// The spell is then built for the chosen type: sleep asks for its own powers.
TEST(MainScreen, KeyTwoIsTakenOnceASpellTypeWasChosen) {
  Session s(Step::MainScreen);
  // With a type code already chosen, key 2 goes straight to the power prompt for that type.
  s.state().new_spell_type_code = "sle";
  s.press("2").run();
  EXPECT_EQ(s.text(), "enter power level (1 - 22)?\n");
}

}  // namespace
}  // namespace kestrel
