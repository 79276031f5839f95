/*
 * Tests what happens at the start of a battle turn. Confusion rolls may hurt the player, poison
 * takes health, and a reviving spell is tried once health is gone. A defeat refills the player and
 * spends a continue, and the thirteenth defeat ends the game. Most tests run from BattleTurn to
 * the battle screen or to kBattleOver. The last one calls battle_turn directly in a Session
 * callback thirteen times, with an expired pause queued ahead for each call.
 */
#include <gtest/gtest.h>

#include <string>

#include "battle/battle_fixture.h"
#include "console/tune.h"
#include "game/battle/battle_steps.h"

namespace kestrel::testing {
namespace {

struct ConfusionCase {
  float turns;
  int roll;
  float hp_after;
  const char* status_after;
  float turns_after;
  const char* screen;
};

TEST(BattleTurn, ConfusionMayHitThePlayerAndCountsDown) {
  const ConfusionCase cases[] = {
      {3, 2, 420, "con", 2, "player hurt itself in confusion!\n"},
      {3, 1, 500, "con", 2, ""},
      // The last turn of confusion still rolls; the player then acts freely.
      {1, 2, 420, "", 0, "player hurt itself in confusion!\n"},
      // A count that misses 0 never ends.
      {0.5, 0, 500, "con", -0.5, ""},
  };
  for (const ConfusionCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.turns) + " turns, roll " + std::to_string(c.roll));
    StepRun run(Step::BattleTurn, {Step::BattleScreen});
    GameState& st = run.s.state();
    new_player(st);
    st.player_status = "con";
    st.player_status_turns = c.turns;
    // Rolls come from a range of 3. A roll of 2 hurts the player by 80, so 500 becomes 420; other
    // rolls do nothing. Either way the count drops by one.
    run.s.next_rolls({{3, c.roll}}).run();
    if (*c.screen != '\0') {
      EXPECT_FALSE(run.reached());  // the pause
      run.s.let_pause_run_out().run();
    }
    EXPECT_EQ(run.reached(), Step::BattleScreen);
    EXPECT_EQ(run.s.text(), c.screen);
    EXPECT_EQ(st.confusion_roll, c.roll);
    EXPECT_EQ(st.player_hp, c.hp_after);
    EXPECT_EQ(st.player_status, c.status_after);
    EXPECT_EQ(st.player_status_turns, c.turns_after);
  }
}

TEST(BattleTurn, PoisonTakesTheSameHealthAtEveryTurnStart) {
  StepRun run(Step::BattleTurn, {Step::BattleScreen});
  GameState& st = run.s.state();
  new_player(st);
  st.player_status = "poi";
  st.player_status_turns = 50;
  // Poison takes 50, so 500 becomes 450, and it leaves its count of 50 unspent.
  run.s.let_pause_run_out().run();
  EXPECT_EQ(run.s.text(), "player is hurt by poison!\n");
  EXPECT_EQ(st.player_hp, 450);
  EXPECT_EQ(st.player_status_turns, 50);
  EXPECT_EQ(run.reached(), Step::BattleScreen);
}

struct ReviveCase {
  const char* name;
  SpellSlot slots[3];
  float mp;
  bool revived;
  float hp_after;  // when revived
  float mp_after;
};

TEST(BattleTurn, OnlyTheFirstRevivingSpellCanSaveThePlayer) {
  const SpellSlot heal{"cure", "hea", "healing", 100, 10};
  // Only the first reviving spell is tried, and only if the player can pay its magic. A revive
  // sets health to the spell's power, capped at the 500 maximum, so 1000 gives 500. It spends the
  // cost: 150 less 75 leaves 75, and 75 less 75 leaves 0. The first spell's cost of 200 is above
  // 150, so the cheap third spell is never reached.
  const ReviveCase cases[] = {
      {"power above the maximum",
       {heal, {"up", "rev", "reviving", 1000, 75}, {}},
       150,
       true,
       500,
       75},
      {"power below it", {{"up", "rev", "reviving", 300, 75}, {}, {}}, 75, true, 300, 0},
      {"first too dear, third cheap",
       {{"a", "rev", "reviving", 300, 200}, heal, {"b", "rev", "reviving", 300, 10}},
       150,
       false,
       0,
       150},
      {"power 0 pays and fails", {{"z", "rev", "reviving", 0, 20}, {}, {}}, 150, false, 0, 150},
      {"no reviving spell", {heal, {}, {}}, 150, false, 0, 150},
  };
  for (const ReviveCase& c : cases) {
    SCOPED_TRACE(c.name);
    StepRun run(Step::BattleTurn, kBattleOver);
    GameState& st = run.s.state();
    new_player(st);
    st.player_hp = -40;
    st.player_mp = c.mp;
    for (int k = 0; k < 3; ++k) st.spells[k] = c.slots[k];
    run.s.run();
    if (c.revived) {
      EXPECT_EQ(run.s.text(), "player was near defeat then revived by revive spell!!\n");
      EXPECT_EQ(st.player_hp, c.hp_after);
      EXPECT_EQ(st.player_mp, c.mp_after);
      EXPECT_EQ(run.s.foregrounds(1).substr(0, 6), "FFFFFF");
    } else {
      // 11 is a new player's 12 continues less this defeat.
      EXPECT_EQ(run.s.text(), "player was defeated...\n 11 continues left...\n");
    }
    run.s.let_pause_run_out().run();
    // A revive goes on to the battle screen, where the game waits for a key.
    EXPECT_EQ(run.reached(), c.revived ? std::nullopt : std::optional(Step::MainScreen));
  }
}

TEST(BattleTurn, ADefeatRefillsThePlayerAndSpendsAContinue) {
  StepRun run(Step::BattleTurn, kBattleOver);
  GameState& st = run.s.state();
  new_player(st);
  st.player_hp = 3;
  st.player_mp = 7;
  st.player_status = "poi";
  st.player_status_turns = 9;
  st.win_streak = 5;
  st.continues = 1;
  st.enemy_status = "sle";
  st.enemy_status_turns = 4;
  st.score = 1234;
  // The poison takes the last 3 health, so the defeat follows within the same turn.
  run.s.let_pause_run_out().run();
  EXPECT_EQ(run.s.text(),
            "player is hurt by poison!\n"
            "player was defeated...\n"
            " 0 continues left...\n");
  EXPECT_EQ(run.s.foregrounds(2).substr(0, 4), "FFFF");
  // The key that ends the defeat's pause is not consumed.
  run.s.press("5").run();
  EXPECT_EQ(run.reached(), Step::MainScreen);
  EXPECT_EQ(run.s.io().keys.poll(), "5");  // left for the main menu
  EXPECT_EQ(st.player_hp, 500);
  EXPECT_EQ(st.player_mp, 150);
  EXPECT_EQ(st.continues, 0);
  EXPECT_EQ(st.win_streak, 0);
  EXPECT_EQ(st.enemy_status, "");
  // Nothing else is reset.
  EXPECT_EQ(st.enemy_status_turns, 4);
  EXPECT_EQ(st.player_status, "poi");
  EXPECT_EQ(st.player_status_turns, 9);
  EXPECT_EQ(st.score, 1234);
}

TEST(BattleTurn, TheThirteenthDefeatIsTheGameOver) {
  Step left[13];
  Session s([&](Game& g) {
    new_player(g.st);
    for (Step& step : left) {
      // Health of 0 makes each call a defeat.
      g.st.player_hp = 0;
      step = battle_turn(g);
    }
  });
  // One expired pause is queued for each of the thirteen defeats.
  for (int i = 0; i < 13; ++i) s.let_pause_run_out();
  s.run();
  for (int i = 0; i < 12; ++i) EXPECT_EQ(left[i], Step::MainScreen) << i;
  EXPECT_EQ(left[12], Step::HighScoreUpdate);
  EXPECT_EQ(s.state().continues, 0);
  const std::string text = s.text();
  const std::string end =
      " 0 continues left...\n"
      "player was defeated...\n"
      "you are out of continues! GAME OVER!\n";
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
  // A game over plays the tune rendered from ffdca.
  EXPECT_EQ(s.take_tune(), render_tune("ffdca"));
}

}  // namespace
}  // namespace kestrel::testing
