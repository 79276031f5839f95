#include <gtest/gtest.h>

#include <string>

#include "core/core_fixture.h"
#include "support/headless.h"

namespace kestrel {
namespace {

using testing::Session;

TEST(StatsScreen, ShowsWhatTheMainScreenLeavesOut) {
  struct Case {
    const char* what;
    GameState st;
    const char* screen;
  };
  GameState fresh;
  testing::new_player(fresh);
  GameState worn = testing::full_player();
  const Case cases[] = {
      {"new game, no armour", fresh,
       "player level: 0\n"
       "HP: 500 / 500 /w\n"
       "MP: 150 / 150\n"
       "AP: 80\n"
       "DP: 0\n"
       "press any key to continue\n"},
      {"armour worn", worn,
       "player level: 7\n"
       "HP: 655.5 / 810 /w chain mail\n"
       "MP: 120.25 / 230\n"
       "AP: 145\n"
       "DP: 33\n"
       "press any key to continue\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s(Step::MainScreen);
    s.state() = c.st;
    s.press("7").run();
    EXPECT_EQ(s.text(), c.screen);
    EXPECT_EQ(s.foregrounds(1), std::string(80, 'F'));
  }
}

// The key that ends the wait is the main screen's next key; a key queued
// before the screen was drawn does not end it.
TEST(StatsScreen, KeysAfterTheWaitGoToTheMainScreen) {
  Session s(Step::MainScreen);
  s.state().continues = 12;
  s.queue_now("7x").run();
  EXPECT_EQ(s.row(6).substr(0, 25), "press any key to continue");
  s.press("7").run();  // "x" is ignored, "7" opens the stats again
  EXPECT_EQ(s.row(6).substr(0, 25), "press any key to continue");
  s.press("q").run();
  EXPECT_EQ(s.text(), testing::kFreshMainScreen);
}

}  // namespace
}  // namespace kestrel
