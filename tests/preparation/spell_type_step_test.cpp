/*
 * Drives the spell type step from a fresh run and checks both the screen it draws and the three
 * draft fields it writes. type_screen builds the expected menu around a ruler line that is 16 '='
 * before any choice and carries the chosen name after one. Keys 1 to 7 choose a type, 8 leaves,
 * and any other key changes nothing.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/step_run.h"

namespace kestrel {
namespace {

using testing::StepRun;

// The three fields the type step writes.
struct Draft {
  std::string code;
  std::string name;
  float base_cost;
  // Defaulted equality compares all three fields, and the printer lets gtest show a differing
  // draft.
  friend bool operator==(const Draft&, const Draft&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Draft& d) {
    return out << d.code << " " << d.name << " " << d.base_cost;
  }
};

Draft draft_of(const GameState& st) {
  return {st.new_spell_type_code, st.new_spell_type_name, st.new_spell_base_cost};
}

std::string type_screen(const std::string& ruler) {
  return "====choose type=============\n"
         "1 - healing\n"
         "2 - reviving\n"
         "3 - attacking\n"
         "4 - poisoning\n"
         "5 - absorbing\n"
         "6 - put to sleep\n"
         "7 - confusing\n" +
         ruler +
         "\n"
         "----------------------------\n"
         "8 - back to main screen\n";
}

TEST(SpellTypeStep, FirstVisitShowsTheRulersClosedUp) {
  StepRun m(Step::SpellTypeStep, {Step::MainScreen});
  m.s.run();
  EXPECT_EQ(m.s.text(), type_screen(std::string(16, '=')));
  EXPECT_FALSE(m.reached());
}

TEST(SpellTypeStep, EachKeyChoosesItsType) {
  struct Case {
    const char* key;
    const char* code;
    const char* name;
    float base_cost;
  };
  const Case cases[] = {
      {"1", "hea", "healing", 10},   {"2", "rev", "reviving", 75},
      {"3", "att", "attacking", 25}, {"4", "poi", "poisoning", 35},
      {"5", "abs", "absorbing", 35}, {"6", "sle", "put to sleep", 25},
      {"7", "con", "confusing", 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    StepRun m(Step::SpellTypeStep, {Step::MainScreen});
    m.s.press(c.key).run();
    // After a choice the ruler reads three '=', the name and thirteen '=', so healing gives 23
    // characters; the step stays on its screen.
    EXPECT_EQ(m.s.text(), type_screen("===" + std::string(c.name) + "============="));
    EXPECT_EQ(draft_of(m.s.state()), (Draft{c.code, c.name, c.base_cost}));
    EXPECT_FALSE(m.reached());
  }
}

TEST(SpellTypeStep, TheLastChoiceCountsAndEightLeaves) {
  StepRun m(Step::SpellTypeStep, {Step::MainScreen});
  // 1 then 4 replaces the healing draft with poisoning before 8 leaves.
  m.s.press("148").run();
  EXPECT_EQ(m.reached(), Step::MainScreen);
  EXPECT_EQ(draft_of(m.s.state()), (Draft{"poi", "poisoning", 35}));
}

TEST(SpellTypeStep, LeavingAtOnceKeepsTheDraft) {
  StepRun m(Step::SpellTypeStep, {Step::MainScreen});
  m.s.state().new_spell_type_code = "con";
  m.s.state().new_spell_type_name = "confusing";
  m.s.state().new_spell_base_cost = 50;
  m.s.press("8").run();
  EXPECT_EQ(m.reached(), Step::MainScreen);
  EXPECT_EQ(draft_of(m.s.state()), (Draft{"con", "confusing", 50}));
}

TEST(SpellTypeStep, OtherKeysAreIgnored) {
  StepRun m(Step::SpellTypeStep, {Step::MainScreen});
  m.s.press("90aA ").press_key(extended_key(0x3B)).run();
  EXPECT_EQ(m.s.text(), type_screen(std::string(16, '=')));
  // Empty strings and 0 are a fresh state's draft, so none of the ignored keys wrote to it.
  EXPECT_EQ(draft_of(m.s.state()), (Draft{"", "", 0}));
  EXPECT_FALSE(m.reached());
}

}  // namespace
}  // namespace kestrel
