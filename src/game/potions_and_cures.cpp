/*
 * Applies the item in hand when its code names a potion or a cure: hp and mp add item_value up to
 * the maximum, fhp and fmp fill to the maximum, and each of the three cures clears its one
 * matching status.
 */
#include "game/potions_and_cures.h"

#include <string>

#include "game/game.h"

namespace kestrel {

namespace {

// A cure works only on its own status, and leaves the count alone.
std::string_view cure(GameState& st, std::string_view status, std::string_view cured) {
  // A status that does not match stays as it was, so an antidote taken by a sleeping player
  // changes nothing.
  if (st.player_status != status) return "no effect!";
  st.player_status.clear();
  return cured;
}

}  // namespace

std::string_view use_potion_or_cure(GameState& st) {
  const std::string& code = st.item_code;
  if (code == "hp") {
    add_up_to(st.player_hp, st.item_value, st.player_max_hp);
    return "health restored!";
  }
  if (code == "fhp") {
    st.player_hp = st.player_max_hp;
    return "health fully restored!";
  }
  if (code == "mp") {
    add_up_to(st.player_mp, st.item_value, st.player_max_mp);
    return "magic power restored!";
  }
  if (code == "fmp") {
    st.player_mp = st.player_max_mp;
    return "magic power fully restored!";
  }
  if (code == "dot") return cure(st, "poi", "you have been cured!");
  if (code == "wke") return cure(st, "sle", "you wake up!");
  if (code == "ncon") return cure(st, "con", "you are relieved!");
  // Any other code leaves the state unchanged and gives an empty view.
  return {};
}

}  // namespace kestrel
