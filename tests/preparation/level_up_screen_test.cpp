/*
 * Checks the level-up screen on its own. Each case seeds a level, a blessing count and an armour
 * bonus, runs the step, and compares the printed lines, the new level and four stats against the
 * table. Stats the step leaves alone keep the seeded 1, 2, 3 and 4. Health and magic power refill
 * only when a level was gained. A second test checks that the key ending the wait stays queued for
 * the main screen.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/step_run.h"

namespace kestrel {
namespace {

using testing::StepRun;

// Builds one line per level from `from` to `to` inclusive, with level 17 worded as the maximum.
// When `from` passes `to`, as in 6 to 5 for a case that gains nothing, the loop never runs and the
// text is empty.
std::string messages(int from, int to) {
  std::string text;
  for (int level = from; level <= to; ++level) {
    text += level == 17 ? "level up! to level max (17)!\n"
                        : "level up! to level " + std::to_string(level) + "!\n";
  }
  return text;
}

TEST(LevelUpScreen, RaisesThroughEveryLevelReached) {
  struct Case {
    float level_before;
    float blessings;
    float armor_bonus;
    int level_after;
    float max_hp, max_mp, dp, ap;
  };
  // Unchanged values read 1, 2, 3, 4 as set up below.
  const Case cases[] = {
      {0, 39, 0, 0, 1, 2, 3, 4},
      {0, 40, 0, 1, 700, 180, 30, 130},
      {0, 200, 0, 5, 2100, 280, 200, 410},
      {0, 200, 250, 5, 2350, 280, 200, 410},
      {0, 700, 0, 17, 10000, 1000, 650, 7000},
      {0, 5000, 300, 17, 10300, 1000, 650, 7000},
      {2, 130, 600, 3, 2000, 230, 130, 310},
      {5, 209, 0, 5, 1, 2, 3, 4},
      {5, 210, 0, 6, 2400, 310, 230, 500},
      {7, 330, 40, 8, 3540, 400, 300, 900},  // magic power drops from level 7's 450
      {17, 9999, 0, 17, 1, 2, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.level_before << " with " << c.blessings);
    StepRun m(Step::LevelUpScreen, {Step::MainScreen});
    GameState& st = m.s.state();
    st.player_level = c.level_before;
    st.blessings = c.blessings;
    st.armor_bonus = c.armor_bonus;
    st.player_max_hp = 1;
    st.player_max_mp = 2;
    st.player_dp = 3;
    st.player_ap = 4;
    st.player_hp = 0.5f;
    st.player_mp = 0.25f;
    st.player_status = "poi";
    m.s.run();

    // The level is a float, so it is truncated to find the first level announced, before + 1.
    const int before = static_cast<int>(c.level_before);
    EXPECT_EQ(m.s.text(), messages(before + 1, c.level_after) + "press any key to continue\n");
    EXPECT_EQ(st.player_level, c.level_after);
    EXPECT_EQ(st.player_max_hp, c.max_hp);
    EXPECT_EQ(st.player_max_mp, c.max_mp);
    EXPECT_EQ(st.player_dp, c.dp);
    EXPECT_EQ(st.player_ap, c.ap);
    // Only a case that raised the level expects health and magic power refilled to the new maxima;
    // otherwise the seeded 0.5 and 0.25 must survive.
    const bool gained = c.level_after != before;
    EXPECT_EQ(st.player_hp, gained ? c.max_hp : 0.5f);
    EXPECT_EQ(st.player_mp, gained ? c.max_mp : 0.25f);
    EXPECT_EQ(st.blessings, c.blessings);
    EXPECT_EQ(st.player_status, "poi");
    // With no key pressed the screen is still waiting, so the main screen has not been reached.
    EXPECT_FALSE(m.reached());
  }
}

TEST(LevelUpScreen, TheKeyThatEndsTheWaitIsLeftForTheMainScreen) {
  StepRun m(Step::LevelUpScreen, {Step::MainScreen});
  m.s.state().blessings = 40;
  m.s.press("4").run();
  EXPECT_EQ(m.reached(), Step::MainScreen);
  // The key that ended the wait is still queued, so the main screen gets it as its first input.
  EXPECT_EQ(m.s.io().keys.poll(), "4");
}

}  // namespace
}  // namespace kestrel
