/*
 * Checks what follows a purchase in the shop. A mishap happens when a confused player buys with
 * the incense lit and a roll of 1 is drawn; armour is instead worn at once. Each test seeds state
 * with confused_in_shop, runs the shop step to draw it, queues the roll, presses a good's key and
 * checks gold, health, the demolished flag, layer, enemy kind and where the flow goes. Ghost
 * mishaps leave for a ghost battle with no pause. Other mishaps pause five units and return to the
 * main screen. Without the roll the good goes to the put-away prompt.
 */
#include <gtest/gtest.h>

#include <string>

#include "preparation/shop_screens.h"
#include "support/step_run.h"

namespace kestrel {
namespace {

using testing::kIncenseLines;
using testing::kShopCatalogue;
using testing::leaves_shop;
using testing::shop_screen;
using testing::StepRun;

// A confused player in the shop with the incense burning, and a portal slot
// and a good in hand that a mishap must leave alone.
void confused_in_shop(StepRun& f) {
  // ELIXIR in slot 0 lets the tests show that a mishap leaves goods already in the portal alone.
  // Enemy kind 7 and layer 3 show which mishaps change those values.
  GameState& st = f.s.state();
  st.gold = 30000;
  st.player_max_hp = 600;
  st.player_hp = 400;
  st.player_status = "con";
  st.shop_incense_lit = 1;
  st.layer = 3;
  st.enemy_kind = 7;
  st.slots[0] = {"ELIXIR", "wke", 0, 0};
}

TEST(PurchaseMishap, EachGoodGoesWrongItsOwnWay) {
  struct Case {
    const char* key;
    const char* name;
    float price;
    const char* message;
    float hp_after;
    float demolished_after;
    Step left;
    float layer_after;
  };
  // Health after is 400 less each weapon's damage: the stone spear takes 25 and the manga sword
  // 375, so 400 - 375 = 25. Both bombs set the demolished flag. The wand moves the layer to 2 and
  // soul water to 4.
  const Case cases[] = {
      {"s", "MEGA BOMB", 1600, "you just tripped out! You blew up store!", 400, 1, Step::MainScreen,
       3},
      {"p", "BOMB", 300, "you just tripped out! You blew up store!", 400, 1, Step::MainScreen, 3},
      {"d", "STONE SPEAR", 10, "you just tripped out! You poked yourself!", 375, 0,
       Step::MainScreen, 3},
      {"f", "METAL SPEAR", 30, "you just tripped out! You poked yoreself!", 350, 0,
       Step::MainScreen, 3},
      {"g", "BRAK SPEAR", 70, "you just tripped out! You poked yoreself!", 300, 0, Step::MainScreen,
       3},
      {"q", "SWORD", 150, "you just tripped out! You cut yoreself!", 300, 0, Step::MainScreen, 3},
      {"w", "SUPER SWORD", 500, "you just tripped out! You cut yoreself!", 225, 0, Step::MainScreen,
       3},
      {"e", "ULTRA SWORD", 800, "you just tripped out! You cut yoreself!", 175, 0, Step::MainScreen,
       3},
      {"r", "HYPER SWORD", 1700, "you just tripped out! You cut yoreself!", 125, 0,
       Step::MainScreen, 3},
      {"t", "MANGA SWORD", 3000, "you just tripped out! You cut yoreself!", 25, 0, Step::MainScreen,
       3},
      {"m", "WAND", 25000, "you just tripped out! You released a ghost!", 400, 0,
       Step::ReleasedGhost, 2},
      {",", "SOUL WATER", 2500, "you just tripped out! You released a powerful ghost!", 400, 0,
       Step::ReleasedGhost, 4},
      {"h", "POTION", 300, "you just tripped out! You broke it!", 400, 0, Step::MainScreen, 3},
      {"z", "ANTIDOTE", 100, "you just tripped out! You broke it!", 400, 0, Step::MainScreen, 3},
      {"n", "WITCH POTION", 17000, "you just tripped out! You broke it!", 400, 0, Step::MainScreen,
       3},
      {"c", "ANTI PSYCHOTIC", 250, "you just tripped out! You lost or stepped on it!", 400, 0,
       Step::MainScreen, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StepRun f(Step::ShopScreen, leaves_shop);
    confused_in_shop(f);
    f.s.run();
    // The first run draws the shop. The queued roll of 1 then turns the purchase into a mishap.
    f.s.next_rolls({{2, 1}}).press(c.key).run();
    // The message lands below the incense lines, on row 24, and the screen
    // scrolls up under it.
    const std::string shop = kShopCatalogue + kIncenseLines + "gold you have: 30000\n\n";
    // Taking the text after the first newline drops exactly one line, the shop's top row that
    // scrolled away.
    EXPECT_EQ(f.s.text(), shop.substr(shop.find('\n') + 1) + c.message + "\n");
    const GameState& st = f.s.state();
    // The drawn roll is kept in state.
    EXPECT_EQ(st.mishap_roll, 1);
    // The price is charged even though the good is lost.
    EXPECT_EQ(st.gold, 30000 - c.price);
    EXPECT_EQ(st.player_hp, c.hp_after);
    EXPECT_EQ(st.shop_demolished, c.demolished_after);
    EXPECT_EQ(st.layer, c.layer_after);
    // Only a released ghost resets the enemy kind to 0; every other mishap leaves the seeded 7.
    EXPECT_EQ(st.enemy_kind, c.left == Step::ReleasedGhost ? 0 : 7);
    // The good is lost, but stays in hand until the next one.
    EXPECT_EQ(st.item_name, c.name);
    EXPECT_EQ(st.slots[0].name, "ELIXIR");
    for (int i = 1; i < kPortalSlots; ++i) EXPECT_EQ(st.slots[i].name, "") << i;
    if (c.left == Step::ReleasedGhost) {
      // The ghost does not wait.
      EXPECT_EQ(f.reached(), Step::ReleasedGhost);
      EXPECT_EQ(f.s.waited(), 0);
    } else {
      EXPECT_FALSE(f.reached());
      f.s.let_pause_run_out().run();
      EXPECT_EQ(f.reached(), Step::MainScreen);
      EXPECT_EQ(f.s.waited(), 5);
    }
  }
}

// A hurting mishap does not look at what is left: the main screen shows it
// and the next battle deals with it.
TEST(PurchaseMishap, CanLeaveThePlayerAtZeroHealthOrBelow) {
  struct Case {
    const char* key;
    float hp_before;
    float hp_after;
  };
  // Health has no floor: 375 - 375 = 0, 100 - 375 = -275, and the stone spear's 25 taken from 26
  // leaves 1.
  for (const Case& c : {Case{"t", 375, 0}, Case{"t", 100, -275}, Case{"d", 26, 1}}) {
    StepRun f(Step::ShopScreen, leaves_shop);
    confused_in_shop(f);
    f.s.state().player_hp = c.hp_before;
    f.s.run();
    f.s.next_rolls({{2, 1}}).press(c.key).let_pause_run_out().run();
    EXPECT_EQ(f.s.state().player_hp, c.hp_after);
    EXPECT_EQ(f.reached(), Step::MainScreen);
  }
}

// With a roll of 0, or with no roll at all, every good goes into the portal as
// usual.
TEST(PurchaseMishap, NothingGoesWrongOnARollOfZeroOrWithoutBoth) {
  struct Case {
    const char* status;
    float incense;
    int roll;
    float mishap_roll_after;
  };
  // Each case breaks one condition: a roll of 0, incense out, no status, and a status other than
  // con. Only the first case draws a roll, and it records 0 and still sells as normal.
  const Case cases[] = {
      {"con", 1, 0, 0},
      {"con", 0, 1, 0.5f},  // no roll drawn: the last one stays
      {"", 1, 1, 0.5f},
      {"poi", 1, 1, 0.5f},
  };
  for (const Case& c : cases) {
    // One good of each mishap kind: bomb, sword, wand, soul water, potion and anti psychotic.
    for (const char* key : {"s", "t", "m", ",", "h", "c"}) {
      SCOPED_TRACE(::testing::Message() << c.status << c.incense << c.roll << key);
      StepRun f(Step::ShopScreen, leaves_shop);
      confused_in_shop(f);
      f.s.state().player_status = c.status;
      f.s.state().shop_incense_lit = c.incense;
      f.s.state().mishap_roll = 0.5f;
      f.s.run();
      f.s.next_rolls({{2, c.roll}}).press(key).run();
      EXPECT_EQ(f.s.state().mishap_roll, c.mishap_roll_after);
      EXPECT_EQ(f.s.row(1).substr(0, 20), "put where in portal ");
      EXPECT_EQ(f.s.state().player_hp, 400);
      EXPECT_EQ(f.s.state().shop_demolished, 0);
      EXPECT_EQ(f.s.state().layer, 3);
      EXPECT_FALSE(f.reached());
    }
  }
}

// Armour goes on at once: the old armour's bonus comes off the maximum, the
// new one's goes on, and health rises by the bonus as far as the maximum.
TEST(ArmourPurchase, ReplacesTheArmourWornAndRaisesHealth) {
  struct Case {
    const char* what;
    const char* key;
    const char* worn;
    float worn_bonus;
    float max_hp_before;
    float hp_before;
    float max_hp_after;
    float hp_after;
    float bonus_after;
  };
  // Worked numbers: the maximum becomes max - worn bonus + new bonus, and health becomes health +
  // new bonus, capped. Last case: 1500 - 1000 + 1800 = 2300 and 20 + 1800 = 1820. Fourth case: 700
  // - 200 + 600 = 1100, and 500 + 600 lands on it exactly.
  const Case cases[] = {
      {"none worn, full health", "y", "", 0, 500, 500, 700, 700, 200},
      {"manga armour replaced", "y", "MANGA ARMOR", 1800, 2300, 2300, 700, 700, 200},
      {"low health", "y", "", 0, 500, 100, 700, 300, 200},
      {"sum just at the maximum", "u", "ARMOR", 200, 700, 500, 1100, 1100, 600},
      {"worn down below the bonus", "o", "ULTRA ARMOR", 1000, 1500, 20, 2300, 1820, 1800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StepRun f(Step::ShopScreen, leaves_shop);
    GameState& st = f.s.state();
    st.gold = 10000;
    st.armor_name = c.worn;
    st.armor_bonus = c.worn_bonus;
    // Wear is seeded at 77 so that the reset to 0 shows.
    st.armor_wear = 77;
    st.player_max_hp = c.max_hp_before;
    st.player_hp = c.hp_before;
    f.s.press(c.key).run();
    EXPECT_EQ(st.armor_name, c.key == std::string("y")   ? "ARMOR"
                             : c.key == std::string("u") ? "SUPER ARMOR"
                                                         : "MANGA ARMOR");
    EXPECT_EQ(st.armor_bonus, c.bonus_after);
    EXPECT_EQ(st.armor_wear, 0);
    EXPECT_EQ(st.player_max_hp, c.max_hp_after);
    EXPECT_EQ(st.player_hp, c.hp_after);
    // Armour is never held, so nothing is left in hand.
    EXPECT_EQ(st.item_name, "");
    EXPECT_EQ(st.item_code, "");
    EXPECT_EQ(st.item_value, 0);
  }
}

TEST(ArmourPurchase, SaysSoPausesAndGoesBackToTheShop) {
  StepRun f(Step::ShopScreen, leaves_shop);
  f.s.state().gold = 2500;
  f.s.press("i").run();
  EXPECT_EQ(f.s.text(), shop_screen("2500") + "\nyou put on ULTRA ARMOR\n");
  f.s.let_pause_run_out().run();
  // The armour message pauses for three units, not the five of a mishap.
  EXPECT_EQ(f.s.waited(), 3);
  EXPECT_EQ(f.s.text(), shop_screen("500"));
  EXPECT_FALSE(f.reached());
  EXPECT_EQ(f.s.state().armor_name, "ULTRA ARMOR");
}

// Armour never goes wrong, whatever the roll.
TEST(ArmourPurchase, IsWornEvenOnAMishapRoll) {
  StepRun f(Step::ShopScreen, leaves_shop);
  confused_in_shop(f);
  f.s.state().player_max_hp = 500;
  f.s.state().player_hp = 500;
  f.s.run();
  f.s.next_rolls({{2, 1}}).press("y").run();
  // The roll of 1 is drawn and recorded, yet the shop stands and the armour is worn.
  EXPECT_EQ(f.s.state().mishap_roll, 1);
  EXPECT_EQ(f.s.state().armor_name, "ARMOR");
  EXPECT_EQ(f.s.state().player_max_hp, 700);
  EXPECT_EQ(f.s.state().player_hp, 700);
  EXPECT_EQ(f.s.state().shop_demolished, 0);
  const std::string text = f.s.text();
  EXPECT_EQ(text.substr(text.size() - 17), "you put on ARMOR\n");
}

}  // namespace
}  // namespace kestrel
