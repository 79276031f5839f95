// The spell workshop, first step: pick the type of the next spell.
#include <string_view>

#include "game/preparation/preparation_steps.h"

namespace kestrel {

namespace {

struct SpellType {
  std::string_view key;
  std::string_view code;
  std::string_view name;
  float base_cost;
};

// In the order of the menu, which the key loop tests them in too.
constexpr SpellType kSpellTypes[] = {
    {"1", "hea", "healing", 10},   {"2", "rev", "reviving", 75},  {"3", "att", "attacking", 25},
    {"4", "poi", "poisoning", 35}, {"5", "abs", "absorbing", 35}, {"6", "sle", "put to sleep", 25},
    {"7", "con", "confusing", 50},
};

}  // namespace

Step spell_type_step(Game& game) {
  GameState& st = game.st;
  game.con.clear_screen();
  print_line(game, {"====choose type============="});
  for (const SpellType& type : kSpellTypes) print_line(game, {type.key, " - ", type.name});
  // The chosen type sits in the ruler; with none chosen yet the ruler closes up.
  print_line(game, {"===", st.new_spell_type_name, "============="});
  print_line(game, {"----------------------------"});
  print_line(game, {"8 - back to main screen"});

  for (;;) {
    st.key = game.con.poll_key();
    for (const SpellType& type : kSpellTypes) {
      if (st.key == type.key) {
        // The choice stays for the whole run: a new game or a load keeps it.
        st.new_spell_type_code = type.code;
        st.new_spell_type_name = type.name;
        st.new_spell_base_cost = type.base_cost;
        return Step::SpellTypeStep;
      }
    }
    if (st.key == "8") return Step::MainScreen;
  }
}

}  // namespace kestrel
