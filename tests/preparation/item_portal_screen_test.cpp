/*
 * Tests the item portal screen by running StepRun from that step with leaves_shop, filling chosen
 * slots through fill_portal and pressing keys. Each test compares the screen text with
 * portal_screen's layout and checks GameState: the good in hand, the slot contents, health and
 * status. A message after a selection stays for a pause; let_pause_run_out ends it, after which
 * waited() is 5 and the screen is redrawn without the message.
 */
#include <gtest/gtest.h>

#include <string>

#include "preparation/shop_screens.h"
#include "support/step_run.h"

namespace kestrel {
namespace {

using testing::columns;
using testing::leaves_shop;
using testing::StepRun;

// The last two rows of every expected portal screen.
constexpr const char* kFooters =
    "======press the corresponding letter to select item=====\n"
    "============press space to go to main screen============\n";

// Fills slots 0, 2, 5, 9, 11, 12, 18 and 23, and sets health to 200 of 500 so that a healing good
// has room to show its effect.
void fill_portal(GameState& st) {
  st.slots[0] = {"SWORD", "mw", 100, 12};
  st.slots[2] = {"POTION", "hp", 500, 0};
  st.slots[5] = {"STONE SPEAR", "lw", 200, 0};
  st.slots[9] = {"BOMB", "ew", 1700, 0};
  st.slots[11] = {"ANTIDOTE", "dot", 0, 3};
  st.slots[12] = {"WAND", "gw", 0, 0};
  st.slots[18] = {"SOUL WATER", "gk", 0, 0};
  st.slots[23] = {"MANGA POTION", "mp", 200, 0};
  st.player_max_hp = 500;
  st.player_hp = 200;
}

// Slot s stands under the first footer and cannot be seen.
std::string portal_screen(const std::string& slot_e) {
  // The left column holds slots 0 to 10 (q to a) and the right column slots 12 to 23 (d to b).
  // Only slot e's text varies between tests.
  return columns("select place in portal", "d - WAND") + columns("q - SWORD", "f -") +
         columns("w -", "g -") + columns(slot_e, "h -") + columns("r -", "j -") +
         columns("t -", "k -") + columns("y - STONE SPEAR", "l - SOUL WATER") +
         columns("u -", "z -") + columns("i -", "x -") + columns("o -", "c -") +
         columns("p - BOMB", "v -") + columns("a -", "b - MANGA POTION") + kFooters;
}

TEST(ItemPortalScreen, ListsTheSlotsUnderTheFooters) {
  StepRun f(Step::ItemPortalScreen, leaves_shop);
  fill_portal(f.s.state());
  // Keys with no slot here, such as upper-case Q, a digit, return, n and comma, print nothing and
  // do not leave the step.
  f.s.press("Q6\rn,").run();
  EXPECT_EQ(f.s.text(), portal_screen("e - POTION"));
  EXPECT_FALSE(f.reached());
  f.s.press(" ").run();
  EXPECT_EQ(f.reached(), Step::MainScreen);
}

// Weapons and the wand stay in their slot; only the good in hand changes.
TEST(ItemPortalScreen, RefusesGoodsForBattleOnly) {
  struct Case {
    const char* key;
    int slot;
    const char* name;
    const char* code;
    float value;
  };
  // One case per weapon, plus the wand, each with the key of its slot.
  const Case cases[] = {
      {"q", 0, "SWORD", "mw", 100},
      {"y", 5, "STONE SPEAR", "lw", 200},
      {"p", 9, "BOMB", "ew", 1700},
      {"d", 12, "WAND", "gw", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StepRun f(Step::ItemPortalScreen, leaves_shop);
    fill_portal(f.s.state());
    f.s.press(c.key).run();
    EXPECT_EQ(f.s.text(), portal_screen("e - POTION") + "this item can only be used in battle!\n");
    const GameState& st = f.s.state();
    EXPECT_EQ(st.item_name, c.name);
    EXPECT_EQ(st.item_code, c.code);
    EXPECT_EQ(st.item_value, c.value);
    EXPECT_EQ(st.slots[c.slot].name, c.name);
    EXPECT_EQ(st.slots[c.slot].code, c.code);
    EXPECT_EQ(st.slots[c.slot].value, c.value);
    f.s.let_pause_run_out().run();
    // The message lasts the full pause, 5 by waited()'s count, before the screen is drawn again
    // without it.
    EXPECT_EQ(f.s.waited(), 5);
    EXPECT_EQ(f.s.text(), portal_screen("e - POTION"));
  }
}

TEST(ItemPortalScreen, TakesAGoodOutOfItsSlotToUseIt) {
  StepRun f(Step::ItemPortalScreen, leaves_shop);
  fill_portal(f.s.state());
  // POTION raises health from 200 to 500, the maximum that fill_portal sets.
  f.s.press("e").run();
  EXPECT_EQ(f.s.text(), portal_screen("e - POTION") + "health restored!\n");
  const GameState& st = f.s.state();
  EXPECT_EQ(st.player_hp, 500);
  EXPECT_EQ(st.slots[2].name, "");
  EXPECT_EQ(st.slots[2].code, "");
  EXPECT_EQ(st.slots[2].value, 0);
  f.s.let_pause_run_out().run();
  EXPECT_EQ(f.s.waited(), 5);
  EXPECT_EQ(f.s.text(), portal_screen("e -"));
  // The good stays in hand after use.
  EXPECT_EQ(st.item_name, "POTION");
  EXPECT_EQ(st.item_code, "hp");
  EXPECT_EQ(st.item_value, 500);
}

// Slot s is hidden but taken all the same, and its wear count stays.
TEST(ItemPortalScreen, TakesTheHiddenSlotS) {
  StepRun f(Step::ItemPortalScreen, leaves_shop);
  GameState& st = f.s.state();
  fill_portal(st);
  st.player_status = "poi";
  st.player_status_turns = 40;
  f.s.press("s").run();
  EXPECT_EQ(f.s.text(), portal_screen("e - POTION") + "you have been cured!\n");
  EXPECT_EQ(st.player_status, "");
  // Curing clears the status name but leaves its turn count at 40.
  EXPECT_EQ(st.player_status_turns, 40);
  EXPECT_EQ(st.slots[11].name, "");
  EXPECT_EQ(st.slots[11].wear, 3);
}

TEST(ItemPortalScreen, AFreeSlotEmptiesTheGoodInHandAndSaysNothing) {
  StepRun f(Step::ItemPortalScreen, leaves_shop);
  GameState& st = f.s.state();
  fill_portal(st);
  // A good already in hand is cleared by picking slot w, which fill_portal leaves empty.
  st.item_name = "ELIXIR";
  st.item_code = "wke";
  st.item_value = 9;
  f.s.press("w").run();
  // No message is printed, yet a full pause of 5 still follows.
  EXPECT_EQ(f.s.text(), portal_screen("e - POTION"));
  EXPECT_EQ(st.item_name, "");
  EXPECT_EQ(st.item_code, "");
  EXPECT_EQ(st.item_value, 0);
  f.s.let_pause_run_out().run();
  EXPECT_EQ(f.s.waited(), 5);
  EXPECT_EQ(f.s.text(), portal_screen("e - POTION"));
}

// A key that ends a pause is read by the redrawn screen.
TEST(ItemPortalScreen, AKeyEndingThePauseActsAtOnce) {
  {
    StepRun f(Step::ItemPortalScreen, leaves_shop);
    fill_portal(f.s.state());
    // Space during the potion's pause goes straight to the main screen, so waited() stays 0, and
    // the potion has still been used.
    f.s.press("e ").run();
    EXPECT_EQ(f.reached(), Step::MainScreen);
    EXPECT_EQ(f.s.waited(), 0);
    EXPECT_EQ(f.s.state().slots[2].name, "");
  }
  {
    StepRun f(Step::ItemPortalScreen, leaves_shop);
    fill_portal(f.s.state());
    // q is refused and starts a pause. b ends that pause and selects slot 23, which puts MANGA
    // POTION in hand and empties its slot.
    f.s.press("qb").run();
    EXPECT_EQ(f.s.state().slots[0].name, "SWORD");
    EXPECT_EQ(f.s.state().slots[23].name, "");
    EXPECT_EQ(f.s.state().item_name, "MANGA POTION");
  }
}

}  // namespace
}  // namespace kestrel
