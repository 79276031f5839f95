/*
 * Checks using a good from the item portal outside battle. Each case puts a good with a code and a
 * value in the slot under key h, seeds health, magic power and status, then presses h and compares
 * the message and the stats that follow. Restoring codes stop at the maxima, and cure codes clear
 * only their own status. Whatever the code, the slot empties, the code stays in hand, and after a
 * pause of five the portal prompt returns.
 */
#include <gtest/gtest.h>

#include <string>

#include "preparation/shop_screens.h"
#include "support/step_run.h"

namespace kestrel {
namespace {

using testing::leaves_shop;
using testing::StepRun;

// Each good taken from slot h and used outside battle.
TEST(PortalItemUse, AppliesEachCode) {
  struct Case {
    const char* code;
    float value;
    float hp, max_hp, mp, max_mp;
    const char* status;
    const char* message;  // "" for none
    float hp_after, mp_after;
    const char* status_after;
  };
  // Worked numbers: hp 1300 from -40 gives -40 + 1300 = 1260, under the 5000 maximum. hp 500 from
  // 300 stops at 500. mp 75 from 10 gives 85, but from 100 it stops at 150. gk and amr print
  // nothing and change nothing.
  const Case cases[] = {
      {"hp", 500, 300, 500, 10, 150, "", "health restored!", 500, 10, ""},
      {"hp", 500, 100, 600, 10, 150, "", "health restored!", 600, 10, ""},
      {"hp", 500, 500, 500, 10, 150, "", "health restored!", 500, 10, ""},
      {"hp", 1300, -40, 5000, 10, 150, "", "health restored!", 1260, 10, ""},
      {"fhp", 0, 3, 900, 10, 150, "con", "health fully restored!", 900, 10, "con"},
      {"mp", 75, 300, 500, 100, 150, "", "magic power restored!", 300, 150, ""},
      {"mp", 75, 300, 500, 10, 150, "", "magic power restored!", 300, 85, ""},
      {"mp", 200, 300, 500, 50, 250, "", "magic power restored!", 300, 250, ""},
      {"fmp", 0, 300, 500, 150, 150, "", "magic power fully restored!", 300, 150, ""},
      {"fmp", 0, 300, 500, 0, 310, "sle", "magic power fully restored!", 300, 310, "sle"},
      {"dot", 0, 300, 500, 10, 150, "poi", "you have been cured!", 300, 10, ""},
      {"dot", 0, 300, 500, 10, 150, "sle", "no effect!", 300, 10, "sle"},
      {"wke", 0, 300, 500, 10, 150, "sle", "you wake up!", 300, 10, ""},
      {"wke", 0, 300, 500, 10, 150, "con", "no effect!", 300, 10, "con"},
      {"ncon", 0, 300, 500, 10, 150, "con", "you are relieved!", 300, 10, ""},
      {"ncon", 0, 300, 500, 10, 150, "", "no effect!", 300, 10, ""},
      {"gk", 0, 300, 500, 10, 150, "poi", "", 300, 10, "poi"},
      {"amr", 200, 300, 500, 10, 150, "", "", 300, 10, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.code << " " << c.value << " " << c.status);
    StepRun f(Step::ItemPortalScreen, leaves_shop);
    GameState& st = f.s.state();
    // Index 15 is the slot that the h key picks, as the press below shows.
    st.slots[15] = {"SOMETHING", c.code, c.value, 0};
    st.player_hp = c.hp;
    st.player_max_hp = c.max_hp;
    st.player_mp = c.mp;
    st.player_max_mp = c.max_mp;
    st.player_status = c.status;
    // Seeded at 4 to show that no code, the curing ones included, resets the status counter.
    st.player_status_turns = 4;
    f.s.press("h").run();
    // The message is padded to 30 columns, so a case with no message expects blanks there. The row
    // below must be blank across all 80 columns.
    EXPECT_EQ(f.s.row(15).substr(0, 30),
              (std::string(c.message) + std::string(30, ' ')).substr(0, 30));
    EXPECT_EQ(f.s.row(16), std::string(80, ' '));
    EXPECT_EQ(st.player_hp, c.hp_after);
    EXPECT_EQ(st.player_mp, c.mp_after);
    EXPECT_EQ(st.player_status, c.status_after);
    EXPECT_EQ(st.player_status_turns, 4);
    EXPECT_EQ(st.player_max_hp, c.max_hp);
    EXPECT_EQ(st.player_max_mp, c.max_mp);
    // Used up, whatever it did, and still in hand.
    EXPECT_EQ(st.slots[15].name, "");
    EXPECT_EQ(st.item_code, c.code);
    f.s.let_pause_run_out().run();
    // Every code pauses for the same five units before the portal is drawn again.
    EXPECT_EQ(f.s.waited(), 5);
    EXPECT_EQ(f.s.row(1).substr(0, 23), "select place in portal ");
    EXPECT_FALSE(f.reached());
  }
}

}  // namespace
}  // namespace kestrel
