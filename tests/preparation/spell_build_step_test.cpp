/*
 * Drives the spell build step from hand-seeded state: choose_type writes the draft the type step
 * would leave, name_slot takes a slot, and enter_power types a power and fixes the surcharge roll
 * before Enter. The tests check the cost shown and stored, re-asked prompts for bad powers, the
 * name's yes check, the slot menu with its pauses, keys queued across pauses, the all-full
 * refusal, and empty or long names.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/step_run.h"

namespace kestrel {
namespace {

using testing::Session;
using testing::StepRun;

// One spell type: the code and name copied into the draft, and the base cost the build step starts
// the cost from.
struct TypeRow {
  const char* code;
  const char* name;
  float base_cost;
};

constexpr TypeRow kTypes[] = {
    {"hea", "healing", 10},   {"rev", "reviving", 75},  {"att", "attacking", 25},
    {"poi", "poisoning", 35}, {"abs", "absorbing", 35}, {"sle", "put to sleep", 25},
    {"con", "confusing", 50},
};

// The draft as the type step leaves it.
void choose_type(GameState& st, std::string_view code) {
  for (const TypeRow& t : kTypes) {
    if (t.code == code) {
      st.new_spell_type_code = t.code;
      st.new_spell_type_name = t.name;
      st.new_spell_base_cost = t.base_cost;
      return;
    }
  }
  // An unknown code records a fatal failure and returns from this helper only, leaving the draft
  // as it was while the calling test runs on.
  FAIL() << "no type " << code;
}

// Types a power; the random surcharge roll comes out as `cost_roll`.
void enter_power(Session& s, std::string_view power, int cost_roll) {
  s.press(power).run();
  // The roll is queued after the digits and just before Enter, the key on which the step checks
  // the power and shows the cost.
  s.next_rolls({{4, cost_roll}}).press("\r").run();
}

// Fills a slot with a fixed attacking spell so it counts as taken; `slot` counts from 1, so slot 1
// is spells[0].
void name_slot(GameState& st, int slot, std::string name) {
  SpellSlot& spell = st.spells[slot - 1];
  spell.name = std::move(name);
  spell.type_code = "att";
  spell.type_name = "attacking";
  spell.power = 300;
  spell.cost = 30;
}

TEST(SpellBuildStep, CostByPowerBandAndRoll) {
  struct Case {
    const char* code;
    const char* power;
    int roll;
    float power_value;
    float surcharge;
    const char* cost;
  };
  // Each cost is base plus surcharge plus an amount from the roll; in these rows roll 0 adds 0,
  // rolls 1 and 2 add 5 and roll 3 adds 10. For example, "hea" at 751 with roll 3 gives 10 + 10 +
  // 10 = 30, and "abs" moving from 650 to 651 raises the surcharge from 35 to 40.
  const Case cases[] = {
      // At or below the lowest band: no surcharge, not a stale one.
      {"hea", "500", 0, 500, 0, "10"},      {"hea", "501", 1, 501, 5, "20"},
      {"hea", "750", 2, 750, 5, "20"},      {"hea", "751", 3, 751, 10, "30"},
      {"hea", "10000", 0, 10000, 70, "80"}, {"att", "7000", 1, 7000, 65, "95"},
      {"sle", "22", 1, 22, 35, "65"},       {"sle", "2.5", 0, 2.5f, 0, "25"},
      {"sle", "3.5", 3, 3.5f, 5, "40"},     {"con", "4", 0, 4, 5, "55"},
      {"con", "1", 3, 1, 0, "60"},          {"poi", "80", 0, 80, 0, "35"},
      {"poi", "500", 2, 500, 35, "75"},     {"abs", "650", 0, 650, 35, "70"},
      {"abs", "651", 0, 651, 40, "75"},     {"rev", "100", 0, 100, 0, "75"},
      {"rev", "1000", 2, 1000, 50, "130"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + c.power);
    StepRun m(Step::SpellBuildStep, {Step::MainScreen});
    choose_type(m.s.state(), c.code);
    m.s.state().new_spell_power_surcharge = 99;  // left by an earlier spell
    enter_power(m.s, c.power, c.roll);
    EXPECT_EQ(m.s.text(), "the magic power cost for this spell is " + std::string(c.cost) +
                              " :MP .\n"
                              "enter name for spell?\n");
    EXPECT_EQ(m.s.state().new_spell_power, c.power_value);
    EXPECT_EQ(m.s.state().new_spell_power_surcharge, c.surcharge);
    EXPECT_EQ(m.s.state().new_spell_cost_roll, c.roll);
    EXPECT_EQ(m.s.state().new_spell_cost, std::stof(c.cost));
  }
}

TEST(SpellBuildStep, PowerOutOfRangeIsAskedAgain) {
  struct Case {
    const char* code;
    const char* power;
    const char* prompt;
  };
  // Each type has its own range in the prompt, and the prompts are matched exactly as printed; the
  // inputs are one past the top, empty, 0.5 and a negative number.
  const Case cases[] = {
      {"hea", "10001", "enter power level (1 - 10000)?"},
      {"att", "", "enter power level (1 - 10000)?"},
      {"sle", "23", "enter power level (1 - 22)?"},
      {"con", "0.5", "enter power level (1 - 22)?"},
      {"abs", "801", "enter power level (1 - 800)?"},
      {"poi", "651", "enter power level (1 - 500)?"},
      {"rev", "-5", "enter powel level (1 - 1000)?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + c.power);
    StepRun m(Step::SpellBuildStep, {Step::MainScreen});
    choose_type(m.s.state(), c.code);
    // Running once first draws the prompt, so the later check shows the screen was redrawn, not
    // added to.
    m.s.run();
    EXPECT_EQ(m.s.text(), std::string(c.prompt) + "\n");
    m.s.type(c.power).run();
    // A cleared screen and the same prompt; no roll was drawn.
    EXPECT_EQ(m.s.text(), std::string(c.prompt) + "\n");
    EXPECT_EQ(m.s.state().new_spell_cost, 0);
  }
}

// From the power to a stored spell, through a refused name and an occupied slot.
TEST(SpellBuildStep, NameConfirmationAndPosition) {
  StepRun m(Step::SpellBuildStep, {Step::MainScreen});
  // Power 7 with roll 2 costs 35: base 25, surcharge 5 and 5 from the roll.
  choose_type(m.s.state(), "sle");
  name_slot(m.s.state(), 1, "zap");
  enter_power(m.s, "7", 2);
  const std::string cost_line = "the magic power cost for this spell is 35 :MP .\n";

  // Only a lowercase y confirms; the capital Y goes back to the name prompt with the cost kept and
  // no new roll drawn.
  m.s.type("doze").type("Y").run();
  EXPECT_EQ(m.s.text(), cost_line + "enter name for spell?\n");
  EXPECT_EQ(m.s.state().new_spell_cost, 35);
  EXPECT_EQ(m.s.state().new_spell_cost_roll, 2);

  m.s.type("nap").type("y").run();
  const std::string menu =
      "choose position\n"
      "1 - zap\n"
      "2 -\n"
      "3 -\n";
  EXPECT_EQ(m.s.text(), cost_line +
                            "enter name for spell? nap\n"
                            "are you sure you want to name it this (y=yes)? y\n" +
                            menu);

  m.s.press("1").run();
  EXPECT_EQ(m.s.text(), cost_line +
                            "enter name for spell? nap\n"
                            "are you sure you want to name it this (y=yes)? y\n" +
                            menu + "a spell is already in that position choose another\n");
  // The refusal's pause ends with the screen cleared and only the menu drawn again; the x below is
  // not a slot key and is passed over.
  m.s.let_pause_run_out().run();
  EXPECT_EQ(m.s.text(), menu);

  m.s.press("x3").run();
  EXPECT_EQ(m.s.text(), menu + "congrats! spell created!\n");
  EXPECT_FALSE(m.reached());
  m.s.let_pause_run_out().run();
  EXPECT_EQ(m.reached(), Step::MainScreen);
  EXPECT_EQ(m.s.waited(), 6);

  const SpellSlot& stored = m.s.state().spells[2];
  EXPECT_EQ(stored.name, "nap");
  EXPECT_EQ(stored.type_code, "sle");
  EXPECT_EQ(stored.type_name, "put to sleep");
  EXPECT_EQ(stored.power, 7);
  EXPECT_EQ(stored.cost, 35);
  EXPECT_EQ(m.s.state().spells[0].name, "zap");
  EXPECT_EQ(m.s.state().spells[1].name, "");
  // The type stays chosen for the next spell.
  EXPECT_EQ(m.s.state().new_spell_type_code, "sle");
}

TEST(SpellBuildStep, KeysPressedDuringPausesStayQueued) {
  StepRun m(Step::SpellBuildStep, {Step::MainScreen});
  choose_type(m.s.state(), "hea");
  name_slot(m.s.state(), 1, "zap");
  enter_power(m.s, "100", 0);
  // "2" ends the occupied-slot pause and then picks slot 2; "5" ends the last
  // pause and is left for the main screen.
  m.s.type("mend").type("y").press("125").run();
  EXPECT_EQ(m.reached(), Step::MainScreen);
  EXPECT_EQ(m.s.state().spells[1].name, "mend");
  // The unused key is still in the key queue after the step returns, for the main screen to read.
  EXPECT_EQ(m.s.io().keys.poll(), "5");
}

TEST(SpellBuildStep, AllSlotsFullIsRefusedUnderTheMainScreen) {
  Step next = Step::SpellBuildStep;
  // The session prints a line before running the step, which shows that the refusal goes under
  // what is on screen instead of onto a cleared screen.
  Session s([&](Game& g) {
    print_line(g, {"9 - another save"});
    next = run_step(Step::SpellBuildStep, g);
  });
  choose_type(s.state(), "hea");
  for (int slot = 1; slot <= 3; ++slot) name_slot(s.state(), slot, "s" + std::to_string(slot));
  s.run();
  EXPECT_EQ(s.text(),
            "9 - another save\n"
            "all spell positions are full can't create a new spell\n");
  s.let_pause_run_out().run();
  EXPECT_EQ(next, Step::MainScreen);
  EXPECT_EQ(s.waited(), 3);
  EXPECT_EQ(s.state().spells[0].name, "s1");
}

// A spell stored with an empty name leaves its slot free for the next one.
TEST(SpellBuildStep, AnEmptyNameLeavesTheSlotFree) {
  StepRun first(Step::SpellBuildStep, {Step::MainScreen});
  choose_type(first.s.state(), "att");
  name_slot(first.s.state(), 1, "a");
  name_slot(first.s.state(), 3, "c");
  enter_power(first.s, "2000", 3);
  // The empty name is confirmed and stored in slot 2, together with power 2000 and cost 75 (base
  // 25, surcharge 40 and 10 from roll 3).
  first.s.type("").type("y").press("2").let_pause_run_out().run();
  ASSERT_EQ(first.reached(), Step::MainScreen);
  EXPECT_EQ(first.s.state().spells[1].name, "");
  EXPECT_EQ(first.s.state().spells[1].power, 2000);
  EXPECT_EQ(first.s.state().spells[1].cost, 75);

  StepRun again(Step::SpellBuildStep, {Step::MainScreen});
  // The whole state carries over, type draft included, so the step goes straight to the power
  // prompt.
  again.s.state() = first.s.state();
  again.s.run();
  EXPECT_EQ(again.s.text(), "enter power level (1 - 10000)?\n");
  enter_power(again.s, "1", 0);
  again.s.type("bolt").type("y").run();
  // The empty-named slot 2 is listed blank, and choosing it stores over it with no occupied-slot
  // pause.
  EXPECT_NE(again.s.text().find("choose position\n1 - a\n2 -\n3 - c\n"), std::string::npos);
  again.s.press("2").let_pause_run_out().run();
  EXPECT_EQ(again.s.state().spells[1].name, "bolt");
  EXPECT_EQ(again.s.state().spells[1].cost, 25);
}

TEST(SpellBuildStep, OddNamesAreStoredAndShownWhole) {
  // 100 characters: 15 before the 80 stars and 5 after.
  const std::string name = "\"fire, ice\" & <" + std::string(80, '*') + "> 'x'";
  StepRun m(Step::SpellBuildStep, {Step::MainScreen});
  choose_type(m.s.state(), "con");
  enter_power(m.s, "9", 0);
  m.s.type(name).type("y").press("1").let_pause_run_out().run();
  ASSERT_EQ(m.reached(), Step::MainScreen);
  EXPECT_EQ(m.s.state().spells[0].name, name);

  // Shown whole in the menu: the name goes to a row of its own and runs on.
  StepRun again(Step::SpellBuildStep, {Step::MainScreen});
  again.s.state() = m.s.state();
  enter_power(again.s, "9", 0);
  again.s.type("b").type("y").press("1").run();
  // The long name leaves the "1 -" row and is split at 80 characters over two rows.
  EXPECT_EQ(again.s.text(),
            "the magic power cost for this spell is 60 :MP .\n"
            "enter name for spell? b\n"
            "are you sure you want to name it this (y=yes)? y\n"
            "choose position\n"
            "1 -\n" +
                name.substr(0, 80) + "\n" + name.substr(80) +
                "\n"
                "2 -\n"
                "3 -\n"
                "a spell is already in that position choose another\n");
}

}  // namespace
}  // namespace kestrel
