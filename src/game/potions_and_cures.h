#pragma once

#include <string_view>

#include "game/state.h"

namespace kestrel {

// The good in hand if it is a potion or a cure: applies it to the player and
// gives its message ("no effect!" for a cure without its status). Any other
// good does nothing here and gives the empty text. The same in battle and
// from the item portal.
std::string_view use_potion_or_cure(GameState& st);

}  // namespace kestrel
