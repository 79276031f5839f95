/*
 * Helpers for every step: random rolls, additions capped at a maximum, and line printing through
 * the console, where each piece is fitted on the line before it is printed.
 */
#include "game/game.h"

namespace kestrel {

float roll(Game& game, double n) {
  game.con.seed_random(game.con.timer_seconds());
  // For example, with n = 5 and a fraction of 0.73, 3.65 floors to 3.
  return floor_value(game.con.random_fraction() * n);
}

void add_up_to(float& amount, float value, float maximum) {
  // The sum is taken in double and stored only when it is at most the maximum: hp 450 plus 100
  // with a maximum of 500 gives 500.
  const double sum = double{amount} + value;
  amount = sum > maximum ? maximum : stored(sum);
}

std::string number_piece(float value) {
  return format_number(value) + " ";
}

void print_pieces(Game& game, std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) {
    game.con.fit_on_line(piece);
    game.con.print_text(piece, false);
  }
}

void print_line(Game& game, std::initializer_list<std::string_view> pieces) {
  print_pieces(game, pieces);
  game.con.print_text("", true);
}

void print_prompt(Game& game, std::string_view prompt) {
  game.con.print_text(prompt, false);
  game.con.print_text("? ", false);
}

}  // namespace kestrel
