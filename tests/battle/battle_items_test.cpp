/*
 * Tests the item screen opened by key 2 in battle, and what each item code does when its slot's
 * letter is pressed. ItemRun sets up a new player against a 250-health orc and puts an item named
 * OLD in hand, so that a check of the hand shows whether the used item passed through it. slot
 * finds a portal slot by its letter. Runs stop at the enemy's status tick, a victory or a new
 * battle turn. The checks then read the screen, its colours and the state.
 */
#include <gtest/gtest.h>

#include <string>

#include "battle/battle_fixture.h"

namespace kestrel::testing {
namespace {

PortalSlot& slot(GameState& st, char letter) {
  // The letter must be one of kPortalLetters; its position there is the slot's index.
  return st.slots[kPortalLetters.find(letter)];
}

// The battle screen, key 2 and the item screen, run until the player's action
// is over.
struct ItemRun : StepRun {
  ItemRun()
      : StepRun(Step::BattleScreen,
                {Step::EnemyStatusTick, Step::BattleVictory, Step::BattleTurn}) {
    GameState& st = s.state();
    new_player(st);
    meet(st, {"orc", "bod", 250, 0, 80});
    st.item_name = "OLD";
    st.item_code = "old";
    st.item_value = 1;
  }
};

TEST(BattleItemScreen, ListsThePortalUnderTwoFooters) {
  ItemRun run;
  GameState& st = run.s.state();
  st.player_status = "poi";
  st.player_status_turns = 5;
  // The fields are name, code, value and wear, in the order the other cases use.
  slot(st, 'q') = {"POTION", "hp", 200, 0};
  slot(st, 's') = {"SWORD", "mw", 100, 12};
  slot(st, 'd') = {"BOMB", "ew", 300, 0};
  slot(st, 'b') = {"WAND", "gw", 0, 0};
  run.s.press("2").run();
  // Slots fill two columns, the first beside the heading. An empty slot prints its letter alone.
  EXPECT_EQ(run.s.text(),
            "select place in portal       d - BOMB\n"
            "q - POTION                   f -\n"
            "w -                          g -\n"
            "e -                          h -\n"
            "r -                          j -\n"
            "t -                          k -\n"
            "y -                          l -\n"
            "u -                          z -\n"
            "i -                          x -\n"
            "o -                          c -\n"
            "p -                          v -\n"
            "a -                          b - WAND\n"
            "======press the corresponding letter to select item=====\n"
            "================press space to go back==================\n");
  // It keeps the colour of the player's line.
  EXPECT_EQ(run.s.foregrounds(2).substr(0, 10), "2222222222");
  // Other keys do nothing; space starts the turn again.
  run.s.press("Q1").press_key(extended_key(0x48)).press(" ").run();
  // Only space leaves: the upper-case Q, the 1 and the arrow key are ignored, and the potion in q
  // is untouched.
  EXPECT_EQ(run.reached(), Step::BattleTurn);
  EXPECT_EQ(slot(st, 'q').name, "POTION");
}

struct SwordCase {
  const char* status;
  const char* body;
  float wear;
  const char* screen;
  float enemy_hp;
  float wear_after;
};

// A sword hits for the attack power plus its value: 250 less 80 and 100 leaves 70. Each swing adds
// one to its wear. The swing at wear 349 tosses it instead of hitting: name and value are cleared,
// wear goes back to 0 and the health stays at 250.
TEST(BattleItemScreen, ASwordIsSwungFromItsSlotUntilItsTossed) {
  const char* hit = "enemy attacked!\n";
  const SwordCase cases[] = {
      {"sle", "gho", 0, "you can't do this your too tired!\n", 250, 0},
      {"", "gho", 0, "this kind of enemy can't be attacked!\n", 250, 0},
      {"", "bod", 0, hit, 70, 1},
      {"con", "bod", 348, hit, 70, 349},
      // The 350th swing tosses it and does no damage.
      {"", "bod", 349, "the sword has gotten dull! it was tossed!\n", 250, 0},
  };
  for (const SwordCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.wear) + " " + c.body);
    ItemRun run;
    GameState& st = run.s.state();
    st.player_status = c.status;
    st.player_status_turns = 3;
    st.enemy_body = c.body;
    slot(st, 's') = {"SWORD", "mw", 100, c.wear};
    run.s.press("2s").run();
    EXPECT_EQ(run.reached(), Step::EnemyStatusTick);  // no pause
    EXPECT_EQ(run.s.text(), c.screen);
    EXPECT_EQ(st.enemy_hp, c.enemy_hp);
    EXPECT_EQ(slot(st, 's').wear, c.wear_after);
    EXPECT_EQ(slot(st, 's').name, c.wear == 349 ? "" : "SWORD");
    EXPECT_EQ(slot(st, 's').value, c.wear == 349 ? 0 : 100);
    EXPECT_EQ(st.item_name, "OLD");  // a sword does not pass through the hand
  }
}

struct ItemCase {
  const char* name;
  const char* code;
  float value;
  const char* status;  // the player's
  const char* body;
  float mp;
  const char* screen;
  float enemy_hp;
  float hp;
  float mp_after;
  const char* status_after;
  Step next;
};

// A spear adds the attack power to its value: 250 less 80 and 50 leaves 120. A bomb hits for its
// value alone: 250 less 200 leaves 50. A potion of 150 takes 300 health to 450; one of 250 stops
// at the 500 maximum. Magic of 100 takes 20 to 120, and 60 stops at 150. With 2 magic the wand
// leaves 0; with 1 it refuses.
TEST(BattleItemUse, EachGoodByItsCode) {
  const Step tick = Step::EnemyStatusTick;
  const char* tired = "you can't do this your too tired!\n";
  const char* ghostly = "this kind of enemy can't be attacked!\n";
  const ItemCase cases[] = {
      {"spear", "lw", 50, "", "bod", 150, "emeny attacked!\n", 120, 300, 150, "", tick},
      {"spear asleep", "lw", 50, "sle", "gho", 150, tired, 250, 300, 150, "sle", tick},
      {"spear on a ghost", "lw", 50, "", "gho", 150, ghostly, 250, 300, 150, "", tick},
      {"bomb", "ew", 200, "con", "bod", 150, "emeny attacked!\n", 50, 300, 150, "con", tick},
      {"bomb asleep", "ew", 200, "sle", "bod", 150, tired, 250, 300, 150, "sle", tick},
      {"bomb on a ghost", "ew", 200, "", "gho", 150, ghostly, 250, 300, 150, "", tick},
      {"potion", "hp", 150, "sle", "gho", 150, "health restored!\n", 250, 450, 150, "sle", tick},
      {"potion past the top", "hp", 250, "", "bod", 150, "health restored!\n", 250, 500, 150, "",
       tick},
      {"full potion", "fhp", 0, "", "bod", 150, "health fully restored!\n", 250, 500, 150, "",
       tick},
      {"magic potion", "mp", 100, "", "bod", 20, "magic power restored!\n", 250, 300, 120, "",
       tick},
      {"magic past the top", "mp", 100, "", "bod", 60, "magic power restored!\n", 250, 300, 150, "",
       tick},
      {"full magic", "fmp", 0, "", "bod", 20, "magic power fully restored!\n", 250, 300, 150, "",
       tick},
      // The wand strikes any enemy, asleep or not, for the attack power.
      {"wand", "gw", 999, "sle", "gho", 2, "emeny attacked!\n", 170, 300, 0, "sle", tick},
      {"wand, no magic", "gw", 0, "", "bod", 1, "not enough magic left to use wand!\n", 250, 300, 1,
       "", tick},
      {"soul water on a body", "gk", 0, "", "bod", 150, "no effect!\n", 250, 300, 150, "", tick},
      {"soul water on a ghost", "gk", 0, "", "gho", 150, "ghost vanquished!\n", 0, 300, 150, "",
       Step::BattleVictory},
      {"antidote", "dot", 0, "poi", "bod", 150, "you have been cured!\n", 250, 300, 150, "", tick},
      {"antidote, not poisoned", "dot", 0, "con", "bod", 150, "no effect!\n", 250, 300, 150, "con",
       tick},
      {"waking", "wke", 0, "sle", "bod", 150, "you wake up!\n", 250, 300, 150, "", tick},
      {"waking, awake", "wke", 0, "", "bod", 150, "no effect!\n", 250, 300, 150, "", tick},
      {"cure", "ncon", 0, "con", "bod", 150, "you are relieved!\n", 250, 300, 150, "", tick},
      {"cure, not confused", "ncon", 0, "sle", "bod", 150, "no effect!\n", 250, 300, 150, "sle",
       tick},
      {"empty slot", "", 0, "", "bod", 150, "", 250, 300, 150, "", tick},
  };
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(c.name);
    ItemRun run;
    GameState& st = run.s.state();
    // 300 leaves room under the 500 maximum, so that both a potion's rise and its cap show.
    st.player_hp = 300;
    st.player_mp = c.mp;
    st.player_status = c.status;
    st.player_status_turns = 3;
    st.enemy_body = c.body;
    // An empty code stands for an empty slot, so its name is blanked as well.
    const std::string name = *c.code ? c.name : "";
    // Wear 7 marks the slot; no item use may change it.
    slot(st, 'r') = {name, c.code, c.value, 7};
    run.s.press("2r").run();
    // Soul water that vanquishes is the only case here that pauses before its step.
    if (c.next == Step::BattleVictory) {
      EXPECT_FALSE(run.reached());  // soul water alone waits
      run.s.let_pause_run_out().run();
    }
    EXPECT_EQ(run.reached(), c.next);
    EXPECT_EQ(run.s.text(), c.screen);
    EXPECT_EQ(st.enemy_hp, c.enemy_hp);
    EXPECT_EQ(st.player_hp, c.hp);
    EXPECT_EQ(st.player_mp, c.mp_after);
    EXPECT_EQ(st.player_status, c.status_after);
    // The battle screen counted one turn of sleep; a cure leaves the count.
    EXPECT_EQ(st.player_status_turns, std::string(c.status) == "sle" ? 2 : 3);
    // In hand, and out of its slot whatever it did; the wand stays.
    EXPECT_EQ(st.item_name, name);
    EXPECT_EQ(st.item_code, c.code);
    EXPECT_EQ(st.item_value, c.value);
    const bool wand = std::string(c.code) == "gw";
    // Every item but the wand leaves its slot empty after use, even when it had no effect.
    EXPECT_EQ(slot(st, 'r').name, wand ? name : "");
    EXPECT_EQ(slot(st, 'r').code, wand ? "gw" : "");
    EXPECT_EQ(slot(st, 'r').value, wand ? c.value : 0);
    EXPECT_EQ(slot(st, 'r').wear, 7);
  }
}

// Soul water against a poisoned ghost goes straight to the victory: the
// poison never acts.
TEST(BattleItemUse, SoulWaterVanquishesAGhostBeforeItsStatusActs) {
  Session s(Step::BattleScreen);
  GameState& st = s.state();
  new_player(st);
  meet(st, {"ghost", "gho", 900, 100, 80});
  st.layer = 2;
  st.enemy_status = "poi";
  st.enemy_status_turns = 40;
  st.score_bonus = 100;
  slot(st, 'k') = {"SOUL WATER", "gk", 0, 0};
  // Two pauses run out: one after the ghost vanishes, and one within the victory, before its text
  // is read.
  s.press("2k").let_pause_run_out().let_pause_run_out().run();
  EXPECT_EQ(s.text().substr(0, 37), "enemy is defeated!\nearned some gold!\n");
  EXPECT_EQ(st.score, 600);
  EXPECT_EQ(st.blessings, 2);
}

// Satan's body is bod, so soul water has no effect on him, and its slot is emptied all the same.
TEST(BattleItemUse, SoulWaterDoesNothingToSatan) {
  ItemRun run;
  GameState& st = run.s.state();
  meet(st, {"satan", "bod", 35500, 1200, 2000});
  slot(st, 'g') = {"SOUL WATER", "gk", 0, 0};
  run.s.press("2g").run();
  EXPECT_EQ(run.s.text(), "no effect!\n");
  EXPECT_EQ(run.reached(), Step::EnemyStatusTick);
  EXPECT_EQ(st.enemy_hp, 35500);
  EXPECT_EQ(slot(st, 'g').name, "");
}

// A whole battle won with a spell, a sword and a potion.
TEST(BattleFlow, WonWithASpellASwordAndAPotion) {
  Session s(Step::MainScreen);
  GameState& st = s.state();
  new_player(st);
  st.spells[0] = {"zap", "att", "attacking", 150, 25};
  slot(st, 'q') = {"SWORD", "mw", 100, 0};
  slot(st, 'w') = {"POTION", "hp", 200, 0};
  s.press("5").run();
  // From 399 health, the spell of power 150 leaves 249, and the sword's 80 plus 100 leaves 69. The
  // orc's 157 a turn takes the player from 500 to 343 and then 186. The potion's 200 less the next
  // blow gives 229.
  s.next_rolls({{11, 3}}).press("1").run();  // the orc of 399 health and 157 attack power
  s.press("3").let_pause_run_out().let_pause_run_out().run();
  EXPECT_EQ(s.row(1).substr(0, 27), "enemy demon: orc|| hp: 249 ");
  s.press("2q").let_pause_run_out().run();
  EXPECT_EQ(s.row(1).substr(0, 26), "enemy demon: orc|| hp: 69 ");
  EXPECT_EQ(st.player_hp, 186);
  s.press("2w").let_pause_run_out().run();
  EXPECT_EQ(st.player_hp, 229);
  // Keys end the pauses, so that the gold roll is the one chosen.
  s.next_rolls({{18, 0}}).press("2qx").run();
  EXPECT_EQ(s.text(),
            "enemy is defeated!\n"
            "earned some gold!\n"
            "you earn a score of 4750\n"
            "current score: 4750\n"
            "earned some blessings + !!\n"
            "press any key to continue!\n");
  EXPECT_EQ(st.gold, 1200);
  // The sword was swung twice, once before the potion and once for the last blow.
  EXPECT_EQ(slot(st, 'q').wear, 2);
  EXPECT_EQ(slot(st, 'w').name, "");
  s.press("z").run();
  // A new player's 12 continues are unchanged, since no streak earned another.
  EXPECT_EQ(s.row(1).substr(0, 31), " 12 continues left |score: 4750");
}

}  // namespace
}  // namespace kestrel::testing
