/*
 * Drives the enemy's status tick and the battle victory step through StepRun, each from its own
 * starting step. Rolls are queued with next_rolls and keys with press, and each test checks the
 * screen text, the state fields and the step reached. The tick applies poison or confusion and
 * then tests for a victory. The victory pays gold from a roll out of 18, blessings, score and a
 * win streak, or ends the game when satan falls. A pause ends on a key or when it runs out, and
 * the key that ends it stays queued.
 */
#include <gtest/gtest.h>

#include <string>

#include "battle/battle_fixture.h"
#include "console/tune.h"

namespace kestrel::testing {
namespace {

struct TickCase {
  const char* status;
  float turns;
  int roll;
  float hp_after;
  const char* status_after;
  float turns_after;
  const char* screen;
  Step next;
};

TEST(EnemyStatusTick, PoisonAndConfusionActThenTheVictoryTest) {
  // With the orc at 250 health and 100 attack power, poison deals its turn count as damage and
  // keeps the count, so 250 turns leave 0 and bring the victory. Confusion counts down by one and,
  // on a roll of 2, hits the enemy for its own attack power: 250 - 100 = 150. Sleep does nothing
  // here.
  const TickCase cases[] = {
      {"poi", 30, 0, 220, "poi", 30, "enemy is hurt by poison!\n", Step::EnemyTurn},
      {"poi", 250, 0, 0, "poi", 250, "enemy is hurt by poison!\n", Step::BattleVictory},
      {"con", 3, 2, 150, "con", 2, "enemy hurt itself in confusion!\n", Step::EnemyTurn},
      {"con", 3, 1, 250, "con", 2, "", Step::EnemyTurn},
      // The last turn still rolls, then the confusion ends.
      {"con", 1, 2, 150, "", 0, "enemy hurt itself in confusion!\n", Step::EnemyTurn},
      // A count that misses 0 never ends.
      {"con", 0, 0, 250, "con", -1, "", Step::EnemyTurn},
      {"con", 2.5, 0, 250, "con", 1.5, "", Step::EnemyTurn},
      {"sle", 2, 2, 250, "sle", 2, "", Step::EnemyTurn},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " " + std::to_string(c.turns));
    StepRun run(Step::EnemyStatusTick, {Step::EnemyTurn, Step::BattleVictory});
    GameState& st = run.s.state();
    meet(st, {"orc", "bod", 250, 0, 100});
    st.enemy_status = c.status;
    st.enemy_status_turns = c.turns;
    run.s.next_rolls({{3, c.roll}}).run();
    EXPECT_EQ(run.s.text(), c.screen);
    EXPECT_EQ(st.enemy_hp, c.hp_after);
    EXPECT_EQ(st.enemy_status, c.status_after);
    EXPECT_EQ(st.enemy_status_turns, c.turns_after);
    EXPECT_EQ(run.reached(), c.next);
  }
}

TEST(EnemyStatusTick, AConfusedEnemyCanBeatItself) {
  StepRun run(Step::EnemyStatusTick, {Step::EnemyTurn, Step::BattleVictory});
  // Attack power 250 against health 250 leaves 0, so the tick reaches the victory, and the
  // confusion still ends on its last turn.
  meet(run.s.state(), {"orc", "bod", 250, 0, 250});
  run.s.state().enemy_status = "con";
  run.s.state().enemy_status_turns = 1;
  run.s.next_rolls({{3, 2}}).run();
  EXPECT_EQ(run.reached(), Step::BattleVictory);
  EXPECT_EQ(run.s.state().enemy_status, "");
}

// A victory run from its start, its gold roll chosen.
struct VictoryRun : StepRun {
  explicit VictoryRun(int gold_roll) : StepRun(Step::BattleVictory, kBattleOver) {
    GameState& st = s.state();
    new_player(st);
    // Health -20 counts as already beaten. The poison set here shows that the victory clears the
    // status but keeps its count.
    meet(st, {"orc", "bod", -20, 0, 100});
    st.layer = 1;
    st.score_bonus = 25;
    st.score = 100;
    st.blessings = 2;
    st.enemy_status = "poi";
    st.enemy_status_turns = 30;
    s.run();  // the pause before the screen is cleared
    // A key ends the pause; the gold is rolled at once after it.
    s.next_rolls({{18, gold_roll}}).press("x").run();
  }
};

TEST(BattleVictory, PaysGoldBlessingsAndScore) {
  // Roll 11 adds 1200 to new_player's 900 gold. The score earned is the bonus 25 plus the layer-1
  // bonus 250, so the score goes from 100 to 375, and the blessings rise by the layer number, from
  // 2 to 3.
  VictoryRun run(11);
  GameState& st = run.s.state();
  EXPECT_EQ(run.s.text(),
            "enemy is defeated!\n"
            "earned some gold!\n"
            "you earn a score of 275\n"
            "current score: 375\n"
            "earned some blessings + !!\n"
            "press any key to continue!\n");
  EXPECT_EQ(run.s.foregrounds(1)[0], 'F');
  EXPECT_FALSE(run.reached());  // waiting for a key
  EXPECT_EQ(st.gold, 2100);
  EXPECT_EQ(st.blessings, 3);
  EXPECT_EQ(st.score, 375);
  EXPECT_EQ(st.score_earned, 275);
  EXPECT_EQ(st.win_streak, 1);
  EXPECT_EQ(st.enemy_status, "");
  EXPECT_EQ(st.enemy_status_turns, 30);
  run.s.press("5").run();
  EXPECT_EQ(run.reached(), Step::MainScreen);
  // Both keys stay for the main menu.
  EXPECT_EQ(run.s.io().keys.poll(), "x");
  EXPECT_EQ(run.s.io().keys.poll(), "5");
}

TEST(BattleVictory, GoldByRoll) {
  // Rolls 0 to 4 pay 300, 5 to 8 pay 500, 9 and 10 pay 700, 11 pays 1200 and 12 to 17 pay 150.
  // Each edge of each band is checked.
  const std::pair<int, float> cases[] = {{0, 300},  {4, 300},   {5, 500},  {8, 500}, {9, 700},
                                         {10, 700}, {11, 1200}, {12, 150}, {17, 150}};
  for (const auto& [roll, gold] : cases) {
    VictoryRun run(roll);
    EXPECT_EQ(run.s.state().gold, 900 + gold) << "roll " << roll;
  }
}

struct LayerCase {
  float layer;
  float streak;
  float blessings;
  float layer_bonus;
  float streak_after;
  float continues;
};

TEST(BattleVictory, RewardsByLayerAndAContinueForSevenInARow) {
  // The layer bonus doubles with each layer from 250, and the blessings gained equal the layer. A
  // streak of 6 makes this the seventh win in a row: it resets to 0 and adds a continue to
  // new_player's 12. A streak of 5 just rises to 6.
  const LayerCase cases[] = {
      {1, 0, 1, 250, 1, 12},
      {2, 0, 2, 500, 1, 12},
      {3, 6, 3, 1000, 0, 13},
      {4, 5, 4, 2000, 6, 12},
  };
  for (const LayerCase& c : cases) {
    SCOPED_TRACE("layer " + std::to_string(c.layer));
    StepRun run(Step::BattleVictory, kBattleOver);
    GameState& st = run.s.state();
    new_player(st);
    meet(st, {"ghost", "gho", 0, 0, 100});
    st.layer = c.layer;
    st.score_bonus = 100;
    st.win_streak = c.streak;
    run.s.press("x").run();
    EXPECT_EQ(st.blessings, c.blessings);
    EXPECT_EQ(st.layer_bonus, c.layer_bonus);
    EXPECT_EQ(st.score, 100 + c.layer_bonus);
    EXPECT_EQ(st.win_streak, c.streak_after);
    EXPECT_EQ(st.continues, c.continues);
    const std::string streak_lines =
        "earned some blessings + !!\n"
        "you defeated 7 enemies in a row!\n"
        "you earn a continue! congrats :)\n"
        "press any key to continue!\n";
    EXPECT_EQ(run.s.text().find(streak_lines) != std::string::npos, c.continues == 13);
  }
}

// Score, score bonus and layer bonus are added up in double and rounded once:
// from 2^25 on a single steps by 4, so rounding after each addition would
// give 2^25 + 272 in place of 2^25 + 276.
TEST(BattleVictory, TheNewScoreIsRoundedOnceWhenStored) {
  StepRun run(Step::BattleVictory, kBattleOver);
  GameState& st = run.s.state();
  new_player(st);
  meet(st, {"ghost", "gho", 0, 0, 100});
  st.layer = 1;
  st.score = 33554432;
  st.score_bonus = 25;
  run.s.press("x").run();
  EXPECT_EQ(st.score, 33554708.0f);
}

// Satan's defeat pays no gold or blessings, leaves the streak at 3 and keeps the poison. The score
// gains 50000 only after the second pause runs out, and then the step goes on to the high-score
// update.
TEST(BattleVictory, BeatingSatanEndsTheGame) {
  StepRun run(Step::BattleVictory, kBattleOver);
  GameState& st = run.s.state();
  new_player(st);
  meet(st, {"satan", "bod", -5, 300, 2000});
  st.layer = 5;
  st.score = 1000;
  st.win_streak = 3;
  st.enemy_status = "poi";
  st.enemy_status_turns = 80;
  run.s.let_pause_run_out().run();
  EXPECT_EQ(run.s.text(),
            "you have defeated satan! peace is restored on heaven and earth!!\n"
            "THE END :)\n");
  EXPECT_EQ(run.s.take_tune(), render_tune("accgffdcgcgffaccegg"));
  EXPECT_EQ(st.score, 1000);  // only after the pause
  run.s.let_pause_run_out().run();
  EXPECT_EQ(run.reached(), Step::HighScoreUpdate);
  EXPECT_EQ(st.score, 51000);
  EXPECT_EQ(st.gold, 900);
  EXPECT_EQ(st.blessings, 0);
  EXPECT_EQ(st.win_streak, 3);
  EXPECT_EQ(st.enemy_status, "poi");
}

}  // namespace
}  // namespace kestrel::testing
