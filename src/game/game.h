#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "console/console.h"
#include "game/state.h"
#include "game/stored.h"

namespace kestrel {

// What every step works on: the console and the game state.
struct Game {
  Console& con;
  GameState& st;
};

// A roll of n: reseed from the clock, then a whole number from 0 to n - 1.
float roll(Game& game, double n);

// Adds `value` to `amount`, but a sum above `maximum` stores the maximum
// instead: how every potion, healing spell and new armour raises health or
// magic power.
void add_up_to(float& amount, float value, float maximum);

// A number inside a line: format_number of it and one blank.
std::string number_piece(float value);

// A line of pieces, each moved to the next row first when it would not fit,
// then the line end.
void print_line(Game& game, std::initializer_list<std::string_view> pieces);
// The pieces of a line without its end.
void print_pieces(Game& game, std::initializer_list<std::string_view> pieces);
// A prompt and "? " at the cursor, where the typed entry follows.
void print_prompt(Game& game, std::string_view prompt);

}  // namespace kestrel
