#include <gtest/gtest.h>

#include <string>

#include "battle/battle_fixture.h"
#include "core/core_fixture.h"

namespace kestrel::testing {
namespace {

// Whole battles, from the main screen's key 5 back to where they end.

// The battle menu of a player without spells.
const std::string kMenu =
    "1 - attack\n"
    "2 - use an item\n"
    "3 - use spell:  needs: 0 MP\n"
    "4 - use spell:  needs: 0 MP\n"
    "5 - use spell:  needs: 0 MP\n"
    "6 - try to take exit portal\n";

TEST(BattleFlow, SatanScreenByScreen) {
  Session s(Step::MainScreen);
  GameState& st = s.state();
  new_player(st);
  st.player_level = 17;
  st.player_max_hp = 17750;
  st.player_hp = 17750;
  st.player_ap = 15000;
  st.player_dp = 500;
  st.enemy_kind = 2;  // the enemy before him, a psyro
  s.press("5").run();
  s.press("5").run();
  EXPECT_EQ(st.enemy_weak_hp, 5916);
  EXPECT_EQ(st.score_bonus, 17000);  // against the player's 17750 health
  const std::string first =
      "enemy demon: satan|| hp: 35500 | mp: 1200 | ap: 2000\n"
      "player-level: 17 || hp: ( 17750 / 17750 ) | mp: ( 150 / 150 ) | ap: 15000 || dp:\n"
      " 500\n" +
      kMenu;
  EXPECT_EQ(s.text(), first);

  // He casts his spell "hell" and poisons the player. A pause that runs out
  // moves the clock on, so a key ends the one before the roll.
  s.press("1").run();
  EXPECT_EQ(s.text(), first + "enemy attacked!\n");
  s.next_rolls({{6, 5}}).press("x").run();
  EXPECT_EQ(s.text(), first +
                          "enemy attacked!\n"
                          "enemy casts hell spell\n"
                          "you have been poisoned!\n");
  s.let_pause_run_out().run();
  EXPECT_EQ(s.text(), first +
                          "enemy attacked!\n"
                          "enemy casts hell spell\n"
                          "you have been poisoned!\n"
                          "player is hurt by poison!\n");
  s.let_pause_run_out().run();
  const std::string second =
      "enemy demon: satan|| hp: 20500 | mp: 1100 | ap: 2000\n"
      "player-level: 17 || hp: ( 16950 / 17750 ) | mp: ( 150 / 150 ) | ap: 15000 || dp:\n"
      " 500\n" +
      kMenu;
  EXPECT_EQ(s.text(), second);
  EXPECT_EQ(s.foregrounds(2)[0], '2');  // poisoned

  // He attacks; at 5500 health he is below his weak mark.
  s.next_rolls({{6, 0}}).press("1x").let_pause_run_out().let_pause_run_out().run();
  EXPECT_EQ(s.text(),
            "enemy demon: satan|| hp: 5500 | mp: 1100 | ap: 2000\n"
            "player-level: 17 || hp: ( 14650 / 17750 ) | mp: ( 150 / 150 ) | ap: 15000 || dp:\n"
            " 500\n" +
                kMenu);
  EXPECT_EQ(s.foregrounds(1)[0], '4');

  // The last blow ends the game.
  s.press("1").let_pause_run_out().let_pause_run_out().run();
  EXPECT_EQ(s.text(),
            "you have defeated satan! peace is restored on heaven and earth!!\n"
            "THE END :)\n");
  EXPECT_EQ(st.score, 0);
  s.let_pause_run_out().run();
  EXPECT_EQ(st.score, 50000);
  EXPECT_EQ(s.text(), "new high score!!\nenter your name?\n");
}

TEST(BattleFlow, Layer1FromTheGateToVictory) {
  Session s(Step::MainScreen);
  GameState& st = s.state();
  new_player(st);
  st.player_ap = 200;
  st.win_streak = 6;
  st.score = 1000;
  s.press("5").run();
  s.next_rolls({{11, 3}}).press("1").run();  // an orc
  EXPECT_EQ(s.text(),
            "enemy demon: orc|| hp: 399 | mp: 0 | ap: 157\n"
            "player-level: 0 || hp: ( 500 / 500 ) | mp: ( 150 / 150 ) | ap: 200 || dp: 0\n" +
                kMenu);
  EXPECT_EQ(st.layer, 1);
  EXPECT_EQ(st.score_bonus, 4500);

  s.press("1").let_pause_run_out().let_pause_run_out().run();
  EXPECT_EQ(s.text(),
            "enemy demon: orc|| hp: 199 | mp: 0 | ap: 157\n"
            "player-level: 0 || hp: ( 343 / 500 ) | mp: ( 150 / 150 ) | ap: 200 || dp: 0\n" +
                kMenu);

  // Keys end the pauses, so that the gold roll is the one chosen.
  s.next_rolls({{18, 9}}).press("1xy").run();
  EXPECT_EQ(s.text(),
            "enemy is defeated!\n"
            "earned some gold!\n"
            "you earn a score of 4750\n"
            "current score: 5750\n"
            "earned some blessings + !!\n"
            "you defeated 7 enemies in a row!\n"
            "you earn a continue! congrats :)\n"
            "press any key to continue!\n");
  EXPECT_EQ(st.gold, 1600);
  EXPECT_EQ(st.win_streak, 0);

  s.press("z").run();
  std::string main_screen(kFreshMainScreen);
  main_screen.replace(0, main_screen.find('\n'), " 13 continues left |score: 5750");
  main_screen.replace(main_screen.find("blessings 0"), 11, "blessings 1");
  EXPECT_EQ(s.text(), main_screen);
}

}  // namespace
}  // namespace kestrel::testing
