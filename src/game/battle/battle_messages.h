#pragma once

#include <string_view>

#include "game/game.h"

namespace kestrel {

// Lines that several battle actions print.
inline constexpr std::string_view kTooTired = "you can't do this your too tired!";
inline constexpr std::string_view kCannotBeAttacked = "this kind of enemy can't be attacked!";
inline constexpr std::string_view kEnemyAttacked = "enemy attacked!";

// The refusals of the attack, the sword, the spear and the bomb: a sleeping
// player, then a ghostly enemy. True when the blow may land.
inline bool may_strike(Game& game) {
  if (game.st.player_status == "sle") {
    print_line(game, {kTooTired});
    return false;
  }
  if (game.st.enemy_body == "gho") {
    print_line(game, {kCannotBeAttacked});
    return false;
  }
  return true;
}

}  // namespace kestrel
