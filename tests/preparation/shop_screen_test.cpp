/*
 * Checks the shop step: the catalogue and its colours, selling under each key at its exact price,
 * refusing too little gold, dropping other keys, leaving on space, and paying to put out the
 * incense. enter_shop seeds gold, status and lit incense. Each test then runs the step through
 * StepRun and reads the text, the colour grids and the game state.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/key_queue.h"
#include "preparation/shop_screens.h"
#include "support/step_run.h"

namespace kestrel {
namespace {

using testing::kIncenseLines;
using testing::kShopCatalogue;
using testing::leaves_shop;
using testing::shop_screen;
using testing::StepRun;

// Lights the incense, so only the status decides whether the confused colours and the mishaps
// apply.
void enter_shop(StepRun& f, float gold, std::string status) {
  f.s.state().gold = gold;
  f.s.state().player_status = std::move(status);
  f.s.state().shop_incense_lit = 1;
}

TEST(ShopScreen, ShowsTheCatalogueInWhiteOnBlack) {
  StepRun f(Step::ShopScreen, leaves_shop);
  enter_shop(f, 900, "");
  // Seeded at 4 to show that an unconfused visit draws no colour.
  f.s.state().shop_fg_color = 4;
  f.s.run();
  EXPECT_EQ(f.s.text(), shop_screen("900"));
  for (int row = 1; row <= 25; ++row) {
    // The grids write each cell's colour as one hex digit, so 'F' is 15 and '0' is 0.
    EXPECT_EQ(f.s.foregrounds(row), std::string(80, 'F')) << row;
    EXPECT_EQ(f.s.backgrounds(row), std::string(80, '0')) << row;
  }
  // Not confused: nothing is drawn for the colours.
  EXPECT_EQ(f.s.state().shop_fg_color, 4);
}

// Confused under the incense, the whole shop takes two drawn colours, drawn
// again while they are the same. Background 11 shows as 3, so the text cannot
// be read, but the numbers differ.
TEST(ShopScreen, ConfusedUnderTheIncenseInTwoDifferentColours) {
  StepRun f(Step::ShopScreen, leaves_shop);
  enter_shop(f, 12345, "con");
  // Picks rolls whose first four draws are 3, 3, 3 and 11. The equal pair 3, 3 is drawn again, so
  // 3 and 11 are kept.
  f.s.next_rolls_where(
         [](testing::Session::RollPeek& peek) {
           return peek.next(15) == 3 && peek.next(15) == 3 && peek.next(15) == 3 &&
                  peek.next(15) == 11;
         },
         1)
      .run();
  EXPECT_EQ(f.s.text(), kShopCatalogue + kIncenseLines + "gold you have: 12345\n");
  EXPECT_EQ(f.s.state().shop_fg_color, 3);
  EXPECT_EQ(f.s.state().shop_bg_color, 11);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(f.s.foregrounds(row), std::string(80, '3')) << row;
    EXPECT_EQ(f.s.backgrounds(row), std::string(80, 'B')) << row;
  }
}

// 1600 is the MEGA BOMB price. Exactly that much buys it and leaves 0; one gold less is refused.
TEST(ShopScreen, BuysWithExactlyThePriceAndRefusesOneGoldLess) {
  {
    StepRun f(Step::ShopScreen, leaves_shop);
    enter_shop(f, 1600, "");
    f.s.press("s").run();
    EXPECT_EQ(f.s.state().gold, 0);
    EXPECT_EQ(f.s.state().item_name, "MEGA BOMB");
    EXPECT_EQ(f.s.state().item_code, "ew");
    EXPECT_EQ(f.s.state().item_value, 3400);
    EXPECT_EQ(f.s.row(1).substr(0, 20), "put where in portal ");
  }
  {
    StepRun f(Step::ShopScreen, leaves_shop);
    enter_shop(f, 1599, "");
    // A good already in hand shows that a refusal leaves it alone.
    f.s.state().item_name = "POTION";
    f.s.press("s").run();
    EXPECT_EQ(f.s.text(), shop_screen("1599") + "\nyou can't afford that\n");
    EXPECT_EQ(f.s.state().gold, 1599);
    EXPECT_EQ(f.s.state().item_name, "POTION");
    f.s.let_pause_run_out().run();
    // The refusal pauses for three units and then redraws the unchanged shop.
    EXPECT_EQ(f.s.waited(), 3);
    EXPECT_EQ(f.s.text(), shop_screen("1599"));
  }
}

// Every good is sold under its own key at its own price, the last three
// after the portal letters included.
TEST(ShopScreen, EachKeySellsItsGood) {
  struct Case {
    const char* key;
    const char* name;
    float price;
    const char* code;
    float value;
  };
  // Prices and values come from the catalogue, as in SWORD at 150 with value 100. MANGA ARMOR's
  // value 1800 becomes the armour bonus.
  const Case cases[] = {
      {"q", "SWORD", 150, "mw", 100},          {"t", "MANGA SWORD", 3000, "mw", 900},
      {"o", "MANGA ARMOR", 6000, "amr", 1800}, {"d", "STONE SPEAR", 10, "lw", 200},
      {"l", "FULL POTION", 12000, "fhp", 0},   {"c", "ANTI PSYCHOTIC", 250, "ncon", 0},
      {"b", "MANGA POTION", 4000, "mp", 200},  {"n", "WITCH POTION", 17000, "fmp", 0},
      {"m", "WAND", 25000, "gw", 0},           {",", "SOUL WATER", 2500, "gk", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    GameState st;
    st.gold = 30000;
    st.player_max_hp = 500;
    st.player_hp = 500;
    StepRun f(Step::ShopScreen, leaves_shop);
    // The whole state is replaced, so each case starts from defaults with no status and no
    // incense.
    f.s.state() = st;
    f.s.press(c.key).run();
    EXPECT_EQ(f.s.state().gold, 30000 - c.price);
    // Armour is worn at once and leaves nothing in hand.
    if (std::string(c.code) == "amr") {
      EXPECT_EQ(f.s.state().armor_name, c.name);
      EXPECT_EQ(f.s.state().armor_bonus, c.value);
    } else {
      EXPECT_EQ(f.s.state().item_name, c.name);
      EXPECT_EQ(f.s.state().item_code, c.code);
      EXPECT_EQ(f.s.state().item_value, c.value);
    }
  }
}

TEST(ShopScreen, SpaceLeavesAndOtherKeysAreDropped) {
  StepRun f(Step::ShopScreen, leaves_shop);
  enter_shop(f, 900, "");
  // Key 1 is included: with no status it does nothing, as the incense table below shows.
  f.s.press("QS19.\r").press_key(extended_key(72)).run();
  EXPECT_EQ(f.s.text(), shop_screen("900"));
  EXPECT_EQ(f.s.state().gold, 900);
  EXPECT_FALSE(f.reached());
  f.s.press(" ").run();
  EXPECT_EQ(f.reached(), Step::MainScreen);
}

// Key 1 asks only whether the player is confused: with the incense already
// out it still charges.
TEST(ShopScreen, PayingToPutOutTheIncense) {
  struct Case {
    const char* status;
    float incense;
    float gold;
    const char* message;  // then the pause, when there is one
    float gold_after;
    float incense_after;
  };
  // Worked numbers: with no status nothing is charged. Confused with exactly 3000 gold, the
  // incense goes out and gold drops to 0. With the incense already out, 7000 still drops to 4000.
  const Case cases[] = {
      {"", 1, 5000, nullptr, 5000, 1},
      {"con", 1, 2999, "sorry you don't have enough gold for me", 2999, 1},
      {"con", 1, 3000, nullptr, 0, 0},
      {"con", 0, 7000, nullptr, 4000, 0},
      {"con", 0, 100, "sorry you don't have enough gold for me", 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.status << " " << c.incense << " " << c.gold);
    StepRun f(Step::ShopScreen, leaves_shop);
    f.s.state().player_status = c.status;
    f.s.state().shop_incense_lit = c.incense;
    f.s.state().gold = c.gold;
    f.s.press("1").run();
    if (c.message) {
      const std::string text = f.s.text();
      // The last 40 characters are the 39-character refusal and its newline.
      EXPECT_EQ(text.substr(text.size() - 40), std::string(c.message) + "\n");
      f.s.let_pause_run_out().run();
      EXPECT_EQ(f.s.waited(), 5);
    }
    EXPECT_EQ(f.s.state().gold, c.gold_after);
    EXPECT_EQ(f.s.state().shop_incense_lit, c.incense_after);
    // The confusion warning shows only while the incense stays lit and the player has some status.
    EXPECT_EQ(f.s.text().find("Confusion") != std::string::npos, c.incense_after == 1 && *c.status);
    EXPECT_FALSE(f.reached());
  }
}

TEST(ShopScreen, AfterPayingTheShopIsWhiteOnBlackAgain) {
  StepRun f(Step::ShopScreen, leaves_shop);
  enter_shop(f, 3500, "con");
  f.s.press("1").run();
  EXPECT_EQ(f.s.text(), shop_screen("500"));
  // Once the incense is out, even a confused player sees white on black.
  EXPECT_EQ(f.s.foregrounds(1), std::string(80, 'F'));
  EXPECT_EQ(f.s.backgrounds(1), std::string(80, '0'));
}

}  // namespace
}  // namespace kestrel
