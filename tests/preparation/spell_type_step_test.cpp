#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "preparation/until_main.h"

namespace kestrel {
namespace {

using testing::UntilMain;

// The three fields the type step writes.
struct Draft {
  std::string code;
  std::string name;
  float base_cost;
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
  UntilMain m(Step::SpellTypeStep);
  m.session.run();
  EXPECT_EQ(m.session.text(), type_screen(std::string(16, '=')));
  EXPECT_FALSE(m.reached_main);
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
    UntilMain m(Step::SpellTypeStep);
    m.session.press(c.key).run();
    EXPECT_EQ(m.session.text(), type_screen("===" + std::string(c.name) + "============="));
    EXPECT_EQ(draft_of(m.state()), (Draft{c.code, c.name, c.base_cost}));
    EXPECT_FALSE(m.reached_main);
  }
}

TEST(SpellTypeStep, TheLastChoiceCountsAndEightLeaves) {
  UntilMain m(Step::SpellTypeStep);
  m.session.press("148").run();
  EXPECT_TRUE(m.reached_main);
  EXPECT_EQ(draft_of(m.state()), (Draft{"poi", "poisoning", 35}));
}

TEST(SpellTypeStep, LeavingAtOnceKeepsTheDraft) {
  UntilMain m(Step::SpellTypeStep);
  m.state().new_spell_type_code = "con";
  m.state().new_spell_type_name = "confusing";
  m.state().new_spell_base_cost = 50;
  m.session.press("8").run();
  EXPECT_TRUE(m.reached_main);
  EXPECT_EQ(draft_of(m.state()), (Draft{"con", "confusing", 50}));
}

TEST(SpellTypeStep, OtherKeysAreIgnored) {
  UntilMain m(Step::SpellTypeStep);
  m.session.press("90aA ").press_key(extended_key(0x3B)).run();
  EXPECT_EQ(m.session.text(), type_screen(std::string(16, '=')));
  EXPECT_EQ(draft_of(m.state()), (Draft{"", "", 0}));
  EXPECT_FALSE(m.reached_main);
}

}  // namespace
}  // namespace kestrel
