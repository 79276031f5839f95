/*
 * Drives the hell portal gate's menu with a chosen player level and key, checking the layer stored
 * and whether play goes to the battle set-up or back to the main screen.
 */
#include <gtest/gtest.h>

#include "battle/battle_fixture.h"

namespace kestrel::testing {
namespace {

constexpr const char* kGateScreen =
    "enter portal to hell and choose fighting layer\n"
    "1 - layer 1\n"
    "2 - layer 2\n"
    "3 - layer 3\n"
    "4 - layer 4\n"
    "5 - layer 5: fight satan\n"
    "space - back to main screen\n";

struct GateCase {
  float level;
  const char* key;
  Step next;
  float layer;  // 9: left as it was
  const char* message;
};

TEST(HellPortalGate, OpensTheLayersByLevel) {
  // Layer 1 is open at level 6 but closed at 7, and layer 2 open at 12 but closed at 13. At level
  // 17, layers 3 to 5 are open. A closed layer prints its message, pauses and leaves the layer at
  // 9. Space goes back with no message.
  const GateCase cases[] = {
      {6, "1", Step::BattleSetUp, 1, ""},
      {7, "1", Step::MainScreen, 9, "layer 1 is closed! can't enter!"},
      {12, "2", Step::BattleSetUp, 2, ""},
      {13, "2", Step::MainScreen, 9, "layer 2 is closed! can't enter!"},
      {17, "3", Step::BattleSetUp, 3, ""},
      {17, "4", Step::BattleSetUp, 4, ""},
      {17, "5", Step::BattleSetUp, 5, ""},
      {0, " ", Step::MainScreen, 9, ""},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(std::string("level ") + std::to_string(c.level) + " key " + c.key);
    StepRun run(Step::HellPortalGate, {Step::BattleSetUp, Step::MainScreen});
    run.s.state().player_level = c.level;
    run.s.state().layer = 9;
    // Keys that are no choice do nothing.
    run.s.press("A70").press_key(extended_key(0x48));
    run.s.press(c.key).run();
    if (*c.message != '\0') {
      EXPECT_EQ(run.s.text(), kGateScreen + std::string(c.message) + "\n");
      EXPECT_FALSE(run.reached());  // in the pause
      run.s.press("5").run();
      // The key that ends the pause stays for the main screen.
      EXPECT_EQ(run.s.io().keys.poll(), "5");
    } else {
      EXPECT_EQ(run.s.text(), kGateScreen);
    }
    EXPECT_EQ(run.reached(), c.next);
    EXPECT_EQ(run.s.state().layer, c.layer);
  }
}

}  // namespace
}  // namespace kestrel::testing
