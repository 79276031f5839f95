#include "game/potions_and_cures.h"

#include <string>

namespace kestrel {

namespace {

// A restore by the good's value, never past the maximum.
void restore(float& amount, float maximum, float value) {
  if (double{amount} + value > maximum) {
    amount = maximum;
  } else {
    amount = static_cast<float>(double{amount} + value);
  }
}

// A cure works only on its own status, and leaves the count alone.
std::string_view cure(GameState& st, std::string_view status, std::string_view cured) {
  if (st.player_status != status) return "no effect!";
  st.player_status.clear();
  return cured;
}

}  // namespace

std::string_view use_potion_or_cure(GameState& st) {
  const std::string& code = st.item_code;
  if (code == "hp") {
    restore(st.player_hp, st.player_max_hp, st.item_value);
    return "health restored!";
  }
  if (code == "fhp") {
    st.player_hp = st.player_max_hp;
    return "health fully restored!";
  }
  if (code == "mp") {
    restore(st.player_mp, st.player_max_mp, st.item_value);
    return "magic power restored!";
  }
  if (code == "fmp") {
    st.player_mp = st.player_max_mp;
    return "magic power fully restored!";
  }
  if (code == "dot") return cure(st, "poi", "you have been cured!");
  if (code == "wke") return cure(st, "sle", "you wake up!");
  if (code == "ncon") return cure(st, "con", "you are relieved!");
  return {};
}

}  // namespace kestrel
