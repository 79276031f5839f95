#include "console/random24.h"

#include <gtest/gtest.h>

#include "support/headless.h"

namespace kestrel {
namespace {

// Worked out by hand from state = (state * 16598013 + 12820163) mod 2^24.
TEST(Random24, FollowsItsFormulaFromTheStartState) {
  Random24 random;
  EXPECT_EQ(random.state(), 327680u);
  EXPECT_EQ(random.next_fraction(), 11837123.0f / 16777216.0f);
  EXPECT_EQ(random.state(), 11837123u);
  EXPECT_EQ(random.next_fraction(), 8949370.0f / 16777216.0f);
  EXPECT_EQ(random.next_fraction(), 9722709.0f / 16777216.0f);
  EXPECT_EQ(random.state(), 9722709u);  // 0x945B55
}

// 1000.0 is 0x408F400000000000 as a double: m = 0x408F4000,
// m ^ (m >> 16) = 0x408F008F, whose low 16 bits 0x008F become bits 8 to 23;
// the low 8 bits 0x55 of the state stay.
TEST(Random24, SeedKeepsTheLowBitsAndTakesTheRestFromTheNumber) {
  Random24 random;
  random.set_state(0x945B55);
  random.seed(1000.0);
  EXPECT_EQ(random.state(), 0x8F55u);
  EXPECT_EQ(random.next_fraction(), 13993156.0f / 16777216.0f);
  EXPECT_EQ(random.next_fraction(), 3874935.0f / 16777216.0f);
}

TEST(Random24, SameSeedDifferentLowBitsGiveDifferentDraws) {
  Random24 a, b;
  a.set_state(0x000001);
  b.set_state(0x000002);
  a.seed(36000.0);
  b.seed(36000.0);
  EXPECT_NE(a.next_fraction(), b.next_fraction());
}

TEST(Console, TimerCountsInStepsOfOneEighteenPointTwoOfASecond) {
  float first = 0, second = 0;
  testing::Session s([&](Game& g) {
    first = g.con.timer_seconds();
    second = g.con.timer_seconds();
  });
  s.set_clock(36000.04);
  s.run();
  // 36000.04 s is tick 655200 (655200.7 rounded down): 36000 exactly.
  EXPECT_EQ(first, 36000.0f);
  EXPECT_EQ(second, 36000.0f);
}

}  // namespace
}  // namespace kestrel
