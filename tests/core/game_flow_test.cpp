/*
 * Drives whole runs through a headless Session: typing a name at the title, pressing menu keys,
 * and checking the screen text and GameState after each run(). The first test saves a new game,
 * copies both halves into a folder that outlives its session, and loads them in a second session.
 * The second test checks which values a restart through key 9 resets and which it keeps.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/core_fixture.h"
#include "support/headless.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using testing::Session;

constexpr std::string_view kTitle =
    "brindlemoor kestrel version\n"
    "NOTE: continues and score is not saved from previous plays!\n";

// A first player from the title to the end of the program, and his save
// loaded again in a second run.
TEST(GameFlow, FromTheTitleThroughASaveToTheScoreboard) {
  // Declared outside the block so the copies still exist when the second Session copies from it.
  const testing::TempFolder kept;
  {
    Session s;
    // The session folder holds no pair yet, so this starts a new game.
    s.type("hero").run();
    EXPECT_EQ(s.text(), testing::kFreshMainScreen);
    EXPECT_EQ(s.state().continues, 12);

    s.press("7").run();
    EXPECT_EQ(s.text(),
              "player level: 0\n"
              "HP: 500 / 500 /w\n"
              "MP: 150 / 150\n"
              "AP: 80\n"
              "DP: 0\n"
              "press any key to continue\n");
    s.press("x").run();
    EXPECT_EQ(s.text(), testing::kFreshMainScreen);

    s.press("8").run();
    // The message sits below the screen until the pause ends, then its line is cleared.
    EXPECT_EQ(s.text(), std::string(testing::kFreshMainScreen) + "game saved!\n");
    s.let_pause_run_out().run();
    EXPECT_EQ(s.text(), testing::kFreshMainScreen);
    // The binary half grows from the new game's 259 bytes to 287.
    const std::string text_half = testing::read_file(s.folder() / "hero zqt save a.dat");
    const std::string binary_half = testing::read_file(s.folder() / "hero zqt save b.dat");
    std::string empty_lines;
    // A new player's saved strings are all empty, so the text half is the same 59 lines as
    // full_text_half, each holding only CR LF.
    for (int line = 0; line < 59; ++line) empty_lines += "\r\n";
    EXPECT_EQ(text_half, empty_lines);
    EXPECT_EQ(binary_half,
              testing::singles_at(
                  287, {{8, 500}, {12, 500}, {16, 150}, {20, 150}, {156, 80}, {256, 900}}));
    testing::put_file(kept.path(), "hero zqt save a.dat", text_half);
    testing::put_file(kept.path(), "hero zqt save b.dat", binary_half);

    s.press("0").run();
    EXPECT_EQ(s.row(2).substr(0, 15), "1st: |Score: 0 ");
    s.press("y").run();
    EXPECT_EQ(s.text(), std::string(kTitle) + "enter a save player name?\n");
    s.type("hero").run();  // loaded now that both halves exist
    EXPECT_EQ(s.text(), testing::kFreshMainScreen);
    // "0" asks whether to end and "n" answers it, which stops the program with exit code 0.
    s.press("0n").run();
    EXPECT_TRUE(s.stopped());
    EXPECT_EQ(s.exit_code(), 0);
  }

  Session s;
  fs::copy(kept.path(), s.folder(), fs::copy_options::recursive);
  s.type("hero").run();
  EXPECT_EQ(s.text(), testing::kFreshMainScreen);
  const GameState& st = s.state();
  // Continues and score are not in the pair, so they come from the new game rather than from the
  // file.
  EXPECT_EQ(st.continues, 12);
  EXPECT_EQ(st.score, 0);
  EXPECT_EQ(st.player_max_hp, 500);
  EXPECT_EQ(st.player_mp, 150);
  EXPECT_EQ(st.player_ap, 80);
  EXPECT_EQ(st.gold, 900);
  EXPECT_TRUE(s.errors().empty());
}

// Key 9 sets only the score; the next new game sets its eight values and
// keeps everything else of the game before.
TEST(GameFlow, RestartKeepsThePreviousGame) {
  Session s(Step::MainScreen);
  GameState before = testing::full_player();
  before.continues = 3;
  before.score = 900;
  before.win_streak = 5;
  before.new_spell_type_code = "att";
  before.enemy_name = "orc";
  before.shop_rebuild_count = 10;
  s.state() = before;
  s.press("9").run();
  EXPECT_EQ(s.text(), std::string(kTitle) + "enter a save player name?\n");
  EXPECT_EQ(s.state().score, 0);

  s.type("newbie").run();
  EXPECT_EQ(s.row(1).substr(0, 28), " 12 continues left |score: 0");
  EXPECT_EQ(s.row(6).substr(0, 44), "spell 1:fireball|type:attacking needs: 11 MP");
  EXPECT_EQ(s.row(11).substr(0, 33), "4 - level up | total blessings 17");

  GameState expected = before;
  expected.continues = 12;
  expected.score = 0;
  expected.player_max_hp = 500;
  expected.player_hp = 500;
  expected.player_max_mp = 150;
  expected.player_mp = 150;
  expected.player_level = 0;
  expected.player_ap = 80;
  expected.player_dp = 0;
  expected.gold = 900;
  // full_player leaves the shop demolished, so each draw adds one to the counter: 10 becomes 12.
  expected.shop_rebuild_count = 12;  // two draws of the main screen
  expected.save_player_name = "newbie";
  expected.save_file_a = "newbie zqt save a.dat";
  expected.save_file_b = "newbie zqt save b.dat";
  expected.key = s.state().key;  // whatever the menu polled last
  EXPECT_EQ(s.state(), expected);
}

}  // namespace
}  // namespace kestrel
