/*
 * Tests the battle's attack key (1) and escape key (6) from the key loop, against an orc that meet
 * sets up with 250 health. Each case builds a fresh ActionRun and sets the player's status, the
 * enemy's body, or the level and layer. It then queues keys and rolls and runs until the player's
 * action is over. The checks read the printed line, the enemy's health or the escape range left in
 * the state, how long the pause waited, and which step the run reached.
 */
#include <gtest/gtest.h>

#include <string>

#include "battle/battle_fixture.h"

namespace kestrel::testing {
namespace {

// The battle's key loop, run until the player's action is over.
struct ActionRun : StepRun {
  ActionRun() : StepRun(Step::BattleKeyLoop, {Step::EnemyStatusTick, Step::MainScreen}) {
    new_player(s.state());
    // The fields are name, body, health, magic and attack power; the run stops at the enemy's
    // status tick, so the orc's 300 attack power never lands here.
    meet(s.state(), {"orc", "bod", 250, 0, 300});
  }
};

struct AttackCase {
  const char* status;
  const char* body;
  const char* message;
  float hp_after;
  bool pause;
};

// Sleep or a ghostly body refuses the blow without a pause; confusion does not stop it.
TEST(Attack, HitsABodilyEnemyForTheAttackPower) {
  const AttackCase cases[] = {
      {"sle", "gho", "you can't do this your too tired!", 250, false},
      {"", "gho", "this kind of enemy can't be attacked!", 250, false},
      {"", "bod", "enemy attacked!", 170, true},
      {"con", "bod", "enemy attacked!", 170, true},
  };
  for (const AttackCase& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " against " + c.body);
    ActionRun run;
    run.s.state().player_status = c.status;
    run.s.state().enemy_body = c.body;
    // Keys that are no action do nothing.
    run.s.press("7a").press_key(extended_key(0x50)).press("1").run();
    EXPECT_EQ(run.s.text(), std::string(c.message) + "\n");
    // 170 is 250 less the player's attack power of 80, the figure the battle screen prints for a
    // new player; a refused blow leaves 250.
    EXPECT_EQ(run.s.state().enemy_hp, c.hp_after);
    // Only a landed blow pauses, and the step is reached once its 3 units of waiting run out.
    if (c.pause) {
      EXPECT_FALSE(run.reached());
      run.s.let_pause_run_out().run();
      EXPECT_EQ(run.s.waited(), 3);
    }
    EXPECT_EQ(run.reached(), Step::EnemyStatusTick);
  }
}

struct EscapeCase {
  float level;
  float layer;
  float odds;  // one chance in this many
};

// Each row gives a level, a layer and the escape range the game must derive from them. The range
// grows with the layer and shrinks with the level: at layer 5 it is 12 for level 3 but 6 for level
// 17.
TEST(Escape, OddsByLevelAndLayer) {
  const EscapeCase cases[] = {
      {0, 1, 1}, {3, 2, 3},  {3, 3, 6},  {0, 4, 9},  {3, 5, 12}, {4, 1, 1},  {7, 2, 2},
      {4, 3, 4}, {7, 4, 6},  {4, 5, 9},  {8, 1, 1},  {11, 2, 2}, {8, 3, 3},  {11, 4, 5},
      {8, 5, 7}, {12, 1, 1}, {12, 2, 1}, {17, 3, 2}, {12, 4, 4}, {17, 5, 6},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " layer " + std::to_string(c.layer));
    // Every roll but 0 fails; odds of 1 always get away.
    const int roll = c.odds > 1 ? 1 : 0;
    ActionRun run;
    run.s.state().player_level = c.level;
    run.s.state().layer = c.layer;
    run.s.next_rolls({{c.odds, roll}}).press("6").let_pause_run_out().run();
    EXPECT_EQ(run.s.state().escape_range, c.odds);
    if (roll == 0) {
      EXPECT_EQ(run.s.text(), "got away safely!\n");
      EXPECT_EQ(run.reached(), Step::MainScreen);
      EXPECT_EQ(run.s.waited(), 5);
    } else {
      EXPECT_EQ(run.s.text(), "can't escape!!\n");
      EXPECT_EQ(run.reached(), Step::EnemyStatusTick);
      EXPECT_EQ(run.s.waited(), 3);
    }
  }
}

// A sleeping player can still flee, and escaping clears neither side's status, the turn counts nor
// the win streak.
TEST(Escape, WorksAsleepAndLeavesTheStatusesForTheNextBattle) {
  ActionRun run;
  GameState& st = run.s.state();
  st.layer = 5;
  st.player_status = "sle";
  st.player_status_turns = 2;
  st.enemy_status = "sle";
  st.enemy_status_turns = 3;
  st.win_streak = 4;
  run.s.next_rolls({{12, 0}}).press("6").let_pause_run_out().run();
  EXPECT_EQ(run.s.text(), "got away safely!\n");
  EXPECT_EQ(run.reached(), Step::MainScreen);
  EXPECT_EQ(st.enemy_status, "sle");
  EXPECT_EQ(st.enemy_status_turns, 3);
  EXPECT_EQ(st.player_status, "sle");
  EXPECT_EQ(st.win_streak, 4);
}

}  // namespace
}  // namespace kestrel::testing
