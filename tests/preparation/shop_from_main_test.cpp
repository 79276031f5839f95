// The shop and the item portal as the player reaches them from the main screen.
#include <gtest/gtest.h>

#include <string>

#include "core/core_fixture.h"
#include "preparation/shop_screens.h"
#include "support/headless.h"

namespace kestrel {
namespace {

using testing::kFreshMainScreen;
using testing::kIncenseLines;
using testing::kShopCatalogue;
using testing::new_player;
using testing::Session;
using testing::shop_screen;

TEST(ShopFromMain, BuyAndPutAwayThenUseFromThePortal) {
  Session s(Step::MainScreen);
  new_player(s.state());
  s.press("3").run();
  EXPECT_EQ(s.text(), shop_screen("900"));
  s.press("hk").run();
  EXPECT_EQ(s.text(), shop_screen("600"));
  s.press(" ").run();
  EXPECT_EQ(s.text(), kFreshMainScreen);
  s.state().player_hp = 50;
  s.press("6k").run();
  EXPECT_EQ(s.row(15).substr(0, 17), "health restored! ");
  EXPECT_EQ(s.state().player_hp, 500);
  s.press(" ").run();
  EXPECT_EQ(s.text(), kFreshMainScreen);
  EXPECT_EQ(s.state().slots[17].name, "");
}

// Once put out, the incense stays out for the visit; the next visit lights it
// again.
TEST(ShopFromMain, TheIncenseIsLitOnEveryVisit) {
  Session s(Step::MainScreen);
  new_player(s.state());
  s.state().gold = 6500;
  s.state().player_status = "con";
  s.press("31").run();
  EXPECT_EQ(s.text(), shop_screen("3500"));
  s.press(" 3").run();
  EXPECT_EQ(s.state().shop_incense_lit, 1);
  EXPECT_EQ(s.text(), kShopCatalogue + kIncenseLines + "gold you have: 3500\n");
}

// A bomb that goes off in the shop keeps the player out of it until the main
// screen has been drawn 100 times.
TEST(ShopFromMain, ABlownUpShopIsRefusedUntilTheHundredthDraw) {
  Session s(Step::MainScreen);
  new_player(s.state());
  s.state().gold = 2000;
  s.state().player_status = "con";
  s.press("3").run();
  s.next_rolls({{2, 1}}).press("s").run();
  EXPECT_EQ(s.state().shop_demolished, 1);
  EXPECT_EQ(s.state().gold, 400);
  // Each "3" ends the pause before it and tries the shop again.
  s.press(std::string(99, '3')).run();
  EXPECT_EQ(s.state().shop_rebuild_count, 99);
  EXPECT_EQ(s.row(20).substr(0, 40), "you blew up the store! It is demolished!");
  s.press("3").run();
  EXPECT_EQ(s.state().shop_demolished, 0);
  EXPECT_EQ(s.row(1).substr(0, 14), "==========shop");
}

TEST(ShopFromMain, AHurtingMishapEndsOnTheMainScreen) {
  Session s(Step::MainScreen);
  new_player(s.state());
  s.state().player_status = "con";
  s.press("3").run();
  s.next_rolls({{2, 1}}).press("q").let_pause_run_out().run();
  EXPECT_EQ(s.text(), kFreshMainScreen);
  EXPECT_EQ(s.state().player_hp, 400);
  EXPECT_EQ(s.state().gold, 750);
}

// A released ghost fights at once: no pause, a ghost of the mishap's layer,
// set up as a new enemy.
TEST(ShopFromMain, AReleasedGhostStartsABattleAtOnce) {
  struct Case {
    const char* key;
    float gold_after;
    float layer;
  };
  for (const Case& c : {Case{"m", 5000, 2}, Case{",", 27500, 4}}) {
    SCOPED_TRACE(c.key);
    Session s(Step::MainScreen);
    new_player(s.state());
    s.state().gold = 30000;
    s.state().player_status = "con";
    s.state().player_status_turns = 3;
    s.state().spell_repick = 1;
    s.state().enemy_kind = 5;
    s.state().layer = 1;
    s.press("3").run();
    s.next_rolls({{2, 1}}).press(c.key).run();
    const GameState& st = s.state();
    EXPECT_EQ(s.waited(), 0);
    EXPECT_EQ(st.gold, c.gold_after);
    EXPECT_EQ(st.enemy_kind, 0);
    EXPECT_EQ(st.layer, c.layer);
    EXPECT_EQ(st.enemy_name, "ghost");
    EXPECT_EQ(st.enemy_body, "gho");
    EXPECT_EQ(st.spell_repick, 0);
  }
}

}  // namespace
}  // namespace kestrel
