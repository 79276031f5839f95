#pragma once

#include "game/state.h"

namespace kestrel {

// The shop's incense and a confused player do not mix: the colours run wild
// and a purchase may go wrong.
inline bool incense_confuses(const GameState& st) {
  return st.shop_incense_lit == 1 && st.player_status == "con";
}

}  // namespace kestrel
