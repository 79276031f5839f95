/*
 * Tests how the battle screen is drawn: both sides' lines, the six-action menu with each spell's
 * name and cost, the colours by status and weakness, sleep, and magic clamped at 0. ScreenRun
 * meets a 250-health ghost whose weak mark is 41. It stops at the key loop, or at the battle turn
 * when a sleeper wakes.
 */
#include <gtest/gtest.h>

#include <string>

#include "battle/battle_fixture.h"

namespace kestrel::testing {
namespace {

// Draws the battle screen and stops at its key loop.
struct ScreenRun : StepRun {
  ScreenRun() : StepRun(Step::BattleScreen, {Step::BattleKeyLoop, Step::BattleTurn}) {
    new_player(s.state());
    meet(s.state(), {"ghost", "gho", 250, 150, 80, 41});
  }
};

TEST(BattleScreen, ShowsBothSidesAndTheActions) {
  ScreenRun run;
  run.s.state().spells[1] = {"zap", "att", "attacking", 300, 25};
  run.s.run();
  EXPECT_EQ(run.s.text(),
            "enemy demon: ghost|| hp: 250 | mp: 150 | ap: 80\n"
            "player-level: 0 || hp: ( 500 / 500 ) | mp: ( 150 / 150 ) | ap: 80 || dp: 0\n"
            "1 - attack\n"
            "2 - use an item\n"
            "3 - use spell:  needs: 0 MP\n"
            "4 - use spell: zap needs: 25 MP\n"
            "5 - use spell:  needs: 0 MP\n"
            "6 - try to take exit portal\n");
  EXPECT_EQ(run.reached(), Step::BattleKeyLoop);
  // F is the colour of all eight rows when neither side has a status nor is weak.
  for (int row = 1; row <= 8; ++row) EXPECT_EQ(run.s.foregrounds(row).substr(0, 10), "FFFFFFFFFF");
}

struct ColourCase {
  const char* enemy_status;
  float enemy_hp;
  const char* player_status;
  float player_hp;
  char enemy_colour;
  char player_colour;
};

// The status colours, and red at or below the weak mark over any status.
TEST(BattleScreen, ColoursEachSideByStatusAndWeakness) {
  // The enemy turns red at 41, its weak mark, and at 40. The player's 84 of 500 stays F, while 83
  // and -10 turn red, even over confusion.
  const ColourCase cases[] = {
      {"poi", 250, "poi", 500, '2', '2'}, {"sle", 250, "sle", 500, '3', '3'},
      {"con", 250, "con", 500, '5', '5'}, {"", 250, "", 84, 'F', 'F'},
      {"poi", 41, "con", 83, '4', '4'},   {"", 40, "", -10, '4', '4'},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(std::string(c.enemy_status) + "/" + c.player_status);
    ScreenRun run;
    run.s.state().enemy_status = c.enemy_status;
    run.s.state().enemy_hp = c.enemy_hp;
    run.s.state().player_status = c.player_status;
    run.s.state().player_status_turns = 5;
    run.s.state().player_hp = c.player_hp;
    run.s.run();
    EXPECT_EQ(run.s.foregrounds(1)[0], c.enemy_colour);
    EXPECT_EQ(run.s.foregrounds(2)[0], c.player_colour);
    // The menu keeps the colour of the player's line.
    const int menu_row = std::string(c.player_status) == "sle" ? 4 : 3;
    EXPECT_EQ(run.s.foregrounds(menu_row)[0], c.player_colour);
  }
}

TEST(BattleScreen, ASleepingPlayerSeesTheMenuUntilHeWakes) {
  ScreenRun run;
  run.s.state().player_status = "sle";
  run.s.state().player_status_turns = 3;
  run.s.run();
  EXPECT_EQ(run.reached(), Step::BattleKeyLoop);
  EXPECT_EQ(run.s.row(3).substr(0, 33), "player is asleep, he can't fight ");
  EXPECT_EQ(run.s.row(4).substr(0, 11), "1 - attack ");
  // Drawing the screen counts one turn of sleep, so 3 becomes 2.
  EXPECT_EQ(run.s.state().player_status_turns, 2);

  // On the last turn of sleep he wakes, and the turn starts again.
  ScreenRun waking;
  waking.s.state().player_status = "sle";
  waking.s.state().player_status_turns = 1;
  waking.s.run();
  EXPECT_EQ(waking.reached(), Step::BattleTurn);
  EXPECT_EQ(waking.s.state().player_status, "");
  EXPECT_EQ(waking.s.state().player_status_turns, 0);
}

TEST(BattleScreen, ClampsMagicPowerAndWrapsALongPlayerLine) {
  ScreenRun run;
  GameState& st = run.s.state();
  st.player_mp = -5;
  st.enemy_mp = -1;
  st.player_level = 17;
  st.player_hp = 1234567;
  st.player_max_hp = 1234567;
  st.player_max_mp = 99999;
  st.player_ap = 123456;
  st.player_dp = 54321;
  run.s.run();
  // Negative magic is clamped in the state itself, not only on screen.
  EXPECT_EQ(st.player_mp, 0);
  EXPECT_EQ(st.enemy_mp, 0);
  // The long player line breaks before "|| dp: 54321", which goes on a row of its own.
  const std::string top =
      "enemy demon: ghost|| hp: 250 | mp: 0 | ap: 80\n"
      "player-level: 17 || hp: ( 1234567 / 1234567 ) | mp: ( 0 / 99999 ) | ap: 123456\n"
      "|| dp: 54321\n"
      "1 - attack\n";
  EXPECT_EQ(run.s.text().substr(0, top.size()), top);
}

}  // namespace
}  // namespace kestrel::testing
