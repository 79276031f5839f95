/*
 * Checks the put-away screen, where the good just bought goes into a portal slot chosen by letter.
 * holding_elixir seeds gold, an ELIXIR in hand and five filled slots. The tests check the
 * two-column listing and that only slot letters act. Choosing a slot copies name, code and value
 * with wear 0 and clears the hand, and the flow goes straight back to the shop with no pause.
 */
#include <gtest/gtest.h>

#include <string>

#include "preparation/shop_screens.h"
#include "support/step_run.h"

namespace kestrel {
namespace {

using testing::columns;
using testing::leaves_shop;
using testing::Session;
using testing::shop_screen;
using testing::StepRun;

// Fills slots 0, 2, 11, 12 and 23, which the listing shows under q, e, s, d and b.
void holding_elixir(GameState& st) {
  st.gold = 765;
  st.item_name = "ELIXIR";
  st.item_code = "wke";
  st.item_value = 0;
  st.slots[0] = {"SWORD", "mw", 100, 12};
  st.slots[2] = {"POTION", "hp", 500, 0};
  st.slots[11] = {"MEGA BOMB", "ew", 3400, 0};
  st.slots[12] = {"WAND", "gw", 0, 0};
  st.slots[23] = {"SOUL WATER", "gk", 0, 0};
}

TEST(PutAwayScreen, ListsTheSlotsWithNoBlankAfterTheDash) {
  StepRun f(Step::PutAwayScreen, leaves_shop);
  holding_elixir(f.s.state());
  // Space, n, m, comma, capital Q, 1 and Enter are all outside the slot letters.
  f.s.press(" nm,Q1\r").run();
  // The left column holds the title and slots q to a. The right column holds d to b. s, slot 11,
  // is left alone on the last line.
  EXPECT_EQ(f.s.text(), columns("put where in portal", "d -WAND") + columns("q -SWORD", "f -") +
                            columns("w -", "g -") + columns("e -POTION", "h -") +
                            columns("r -", "j -") + columns("t -", "k -") + columns("y -", "l -") +
                            columns("u -", "z -") + columns("i -", "x -") + columns("o -", "c -") +
                            columns("p -", "v -") + columns("a -", "b -SOUL WATER") +
                            "s -MEGA BOMB\n");
  // Only a slot letter leaves; the keys above changed nothing.
  EXPECT_FALSE(f.reached());
  EXPECT_EQ(f.s.state().item_name, "ELIXIR");
  EXPECT_EQ(f.s.state().slots[0].name, "SWORD");
}

TEST(PutAwayScreen, StoresInAnEmptySlotAndGoesStraightBackToTheShop) {
  StepRun f(Step::PutAwayScreen, leaves_shop);
  holding_elixir(f.s.state());
  f.s.press("w").run();
  const GameState& st = f.s.state();
  EXPECT_EQ(st.slots[1].name, "ELIXIR");
  EXPECT_EQ(st.slots[1].code, "wke");
  EXPECT_EQ(st.slots[1].value, 0);
  EXPECT_EQ(st.slots[1].wear, 0);
  EXPECT_EQ(st.item_name, "");
  EXPECT_EQ(st.item_code, "");
  EXPECT_EQ(st.item_value, 0);
  EXPECT_EQ(f.s.text(), shop_screen("765"));
  // Storing goes back to the shop with no pause.
  EXPECT_EQ(f.s.waited(), 0);
}

// The old good is simply gone, and a new sword starts with no swings.
TEST(PutAwayScreen, OverwritesAnOccupiedSlotWithoutAsking) {
  StepRun f(Step::PutAwayScreen, leaves_shop);
  GameState& st = f.s.state();
  holding_elixir(st);
  st.item_name = "SUPER SWORD";
  st.item_code = "mw";
  st.item_value = 300;
  // Wear 349 on the old sword shows that the new good starts at 0.
  st.slots[0].wear = 349;
  f.s.press("q").run();
  EXPECT_EQ(st.slots[0].name, "SUPER SWORD");
  EXPECT_EQ(st.slots[0].code, "mw");
  EXPECT_EQ(st.slots[0].value, 300);
  EXPECT_EQ(st.slots[0].wear, 0);
  EXPECT_EQ(st.item_name, "");
}

TEST(PutAwayScreen, EveryLetterFillsItsOwnSlot) {
  // Each letter must fill only its own slot; every other slot keeps its fresh empty state.
  for (int i = 0; i < kPortalSlots; ++i) {
    SCOPED_TRACE(kPortalLetters[i]);
    StepRun f(Step::PutAwayScreen, leaves_shop);
    GameState& st = f.s.state();
    st.item_name = "HYPER POTION";
    st.item_code = "hp";
    st.item_value = 2700;
    f.s.press(std::string(1, kPortalLetters[i])).run();
    for (int j = 0; j < kPortalSlots; ++j) {
      EXPECT_EQ(st.slots[j].name, i == j ? "HYPER POTION" : "") << j;
      EXPECT_EQ(st.slots[j].code, i == j ? "hp" : "") << j;
      EXPECT_EQ(st.slots[j].value, i == j ? 2700 : 0) << j;
    }
  }
}

// The receipt goes over the "s -" entry; the shop clears it away at once.
TEST(PutAwayScreen, PrintsTheReceiptOverRowThirteen) {
  Step next = Step::StartScreen;
  // Runs only the put-away step and records the step it returns, so the receipt can be read before
  // the shop redraws.
  Session s([&](Game& game) { next = run_step(Step::PutAwayScreen, game); });
  holding_elixir(s.state());
  s.press("v").run();
  EXPECT_EQ(next, Step::ShopScreen);
  EXPECT_EQ(s.row(13).substr(0, 30), "you got ELIXIR                ");
  // The receipt leaves the next row fully blank.
  EXPECT_EQ(s.row(14), std::string(80, ' '));
}

}  // namespace
}  // namespace kestrel
