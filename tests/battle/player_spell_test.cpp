/*
 * Runs the battle's key loop, where keys 3, 4 and 5 cast from spell slots 0, 1 and 2. The tests
 * check each spell type's effect, satan's refusal to sleep, the refusals and an empty slot. A cast
 * pays its cost, prints its line, pauses for 3 and moves to the enemy status tick. A refusal
 * either moves on at once or pauses and starts the turn again.
 */
#include <gtest/gtest.h>

#include <string>

#include "battle/battle_fixture.h"

namespace kestrel::testing {
namespace {

// The battle's key loop with a spell in each slot, run until the player's
// action is over.
struct SpellRun : StepRun {
  // The player starts at 900 of 1000 health against a ghost with 300 health, so healing and
  // absorbing can be checked against the maximum.
  SpellRun()
      : StepRun(Step::BattleKeyLoop,
                {Step::EnemyStatusTick, Step::BattleTurn, Step::BattleKeyLoop}) {
    GameState& st = s.state();
    new_player(st);
    st.player_max_hp = 1000;
    st.player_hp = 900;
    meet(st, {"ghost", "gho", 300, 100, 80});
    st.spells[0] = {"one", "att", "attacking", 111, 10};
    st.spells[1] = {"two", "att", "attacking", 222, 20};
    st.spells[2] = {"three", "att", "attacking", 333, 30};
  }
};

struct SpellCase {
  const char* key;
  const char* type;
  float power;
  float hp;
  const char* line;
  float hp_after;
  float enemy_hp_after;
  const char* enemy_status_after;
  float enemy_turns_after;
};

TEST(PlayerSpell, EachTypeFromItsOwnSlot) {
  // An attack takes the power from the enemy with no floor at 0: 300 - 500 = -200. Healing adds
  // the power but stops at 1000, and lowers health already above it, so 1200 becomes 1000.
  // Absorbing takes at most the enemy's 300 and then caps the player, so 900 + 300 stops at 1000.
  // Poison, confusion and sleep replace the enemy's sleep, with the power as the turn count; the
  // other types keep it.
  const SpellCase cases[] = {
      // Hits ghostly enemies too.
      {"3", "att", 500, 900, "enemy attacked!", 900, -200, "sle", 2},
      {"4", "hea", 300, 900, "player healed!", 1000, 300, "sle", 2},
      {"5", "hea", 300, 600, "player healed!", 900, 300, "sle", 2},
      {"3", "hea", 300, 1200, "player healed!", 1000, 300, "sle", 2},
      {"4", "poi", 50, 900, "enemy poisoned!", 900, 300, "poi", 50},
      {"5", "abs", 800, 900, "enemy health absorbed!", 1000, 0, "sle", 2},
      {"3", "abs", 100, 500, "enemy health absorbed!", 600, 200, "sle", 2},
      {"4", "con", 7, 900, "enemy confused!", 900, 300, "con", 7},
      {"5", "sle", 4, 900, "enemy falls asleep!", 900, 300, "sle", 4},
  };
  for (const SpellCase& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.type);
    SpellRun run;
    GameState& st = run.s.state();
    st.player_hp = c.hp;
    st.enemy_status = "sle";
    st.enemy_status_turns = 2;
    // Key '3' selects slot 0, '4' slot 1 and '5' slot 2.
    SpellSlot& slot = st.spells[c.key[0] - '3'];
    slot.type_code = c.type;
    slot.power = c.power;
    slot.cost = 25;
    st.player_mp = 25;  // just enough
    run.s.press(c.key).run();
    EXPECT_EQ(run.s.text(), "player casts " + slot.name + "\n" + c.line + "\n");
    EXPECT_FALSE(run.reached());  // the pause
    run.s.let_pause_run_out().run();
    EXPECT_EQ(run.reached(), Step::EnemyStatusTick);
    EXPECT_EQ(run.s.waited(), 3);
    EXPECT_EQ(st.player_mp, 0);
    EXPECT_EQ(st.player_hp, c.hp_after);
    EXPECT_EQ(st.enemy_hp, c.enemy_hp_after);
    EXPECT_EQ(st.enemy_status, c.enemy_status_after);
    EXPECT_EQ(st.enemy_status_turns, c.enemy_turns_after);
  }
}

TEST(PlayerSpell, SatanDoesNotSleep) {
  SpellRun run;
  GameState& st = run.s.state();
  meet(st, {"satan", "bod", 35500, 1200, 2000});
  // The spell costs 40. Satan still takes the payment, 150 down to 110, but gets no status, and
  // the step skips the pause.
  st.spells[1] = {"nap", "sle", "put to sleep", 9, 40};
  run.s.press("4").run();
  EXPECT_EQ(run.s.text(), "player casts nap\nsatan does not sleep!\n");
  EXPECT_EQ(run.reached(), Step::EnemyStatusTick);  // no pause
  EXPECT_EQ(st.player_mp, 110);
  EXPECT_EQ(st.enemy_status, "");
}

struct RefusalCase {
  const char* name;
  const char* status;
  const char* key;
  float mp;
  const char* screen;
  bool pause;
  Step next;
};

TEST(PlayerSpell, Refusals) {
  // A sleeping player is refused before the slot is read and goes to the status tick at once. A
  // revive spell, or too little magic power (9 against slot 0's cost of 10), is refused with a
  // pause and starts the turn again. No refusal charges magic power or hurts the enemy.
  const RefusalCase cases[] = {
      // Asleep, the slot is not looked at.
      {"asleep", "sle", "4", 150, "you can't do this your too tired!\n", false,
       Step::EnemyStatusTick},
      {"reviving", "", "4", 150, "you don't use a revive spell like this\n", true,
       Step::BattleTurn},
      {"too little magic power", "", "3", 9,
       "you don't have enough magic power to use that spell\n", true, Step::BattleTurn},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    SpellRun run;
    GameState& st = run.s.state();
    st.player_status = c.status;
    st.player_mp = c.mp;
    st.spells[1] = {"up", "rev", "reviving", 300, 20};
    run.s.press(c.key).run();
    EXPECT_EQ(run.s.text(), c.screen);
    if (c.pause) {
      EXPECT_FALSE(run.reached());
      run.s.let_pause_run_out().run();
    }
    EXPECT_EQ(run.reached(), c.next);
    EXPECT_EQ(st.player_mp, c.mp);
    EXPECT_EQ(st.enemy_hp, 300);
  }
}

// A refused spell starts the turn again, and the poison acts again with no
// enemy turn between.
TEST(PlayerSpell, ARefusalBringsThePoisonAgain) {
  StepRun run(Step::BattleScreen, {Step::EnemyStatusTick});
  GameState& st = run.s.state();
  new_player(st);
  meet(st, {"ghost", "gho", 300, 100, 80});
  st.player_status = "poi";
  st.player_status_turns = 50;
  st.player_mp = 24;
  st.spells[0] = {"zap", "att", "attacking", 100, 25};
  // Magic power 24 is one short of the cost of 25, so key 3 is refused. After both pauses run out,
  // row 2 of the redrawn screen shows health 450.
  run.s.press("3").let_pause_run_out().let_pause_run_out().run();
  EXPECT_EQ(st.player_hp, 450);
  EXPECT_EQ(run.s.row(2).substr(0, 30), "player-level: 0 || hp: ( 450 /");
}

TEST(PlayerSpell, AFreeSlotOnlySaysSo) {
  StepRun run(Step::BattleScreen, {Step::EnemyStatusTick});
  GameState& st = run.s.state();
  new_player(st);
  meet(st, {"orc", "bod", 300, 0, 80});
  // new_player leaves every slot free. Each press of 5 only prints "player casts", charges nothing
  // and doesn't pause, and the key loop goes on to the next key.
  run.s.press("55").run();
  EXPECT_EQ(run.s.text(),
            "enemy demon: orc|| hp: 300 | mp: 0 | ap: 80\n"
            "player-level: 0 || hp: ( 500 / 500 ) | mp: ( 150 / 150 ) | ap: 80 || dp: 0\n"
            "1 - attack\n"
            "2 - use an item\n"
            "3 - use spell:  needs: 0 MP\n"
            "4 - use spell:  needs: 0 MP\n"
            "5 - use spell:  needs: 0 MP\n"
            "6 - try to take exit portal\n"
            "player casts\n"
            "player casts\n");
  EXPECT_EQ(st.player_mp, 150);
  // The menu still works.
  run.s.press("1").let_pause_run_out().run();
  EXPECT_EQ(run.reached(), Step::EnemyStatusTick);
  // The attack takes the player's 80 attack power from the orc's 300.
  EXPECT_EQ(st.enemy_hp, 220);
}

}  // namespace
}  // namespace kestrel::testing
