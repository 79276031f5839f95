// The battle screen: the enemy's line and the player's, coloured by status
// and red when weak, and the six actions.
#include <string>
#include <string_view>

#include "game/battle/battle_steps.h"
#include "game/battle/player_spell.h"

namespace kestrel {

namespace {

constexpr int kWeakColour = 4;

struct StatusColour {
  std::string_view status;
  int colour;
};
constexpr StatusColour kStatusColours[] = {{"poi", 2}, {"sle", 3}, {"con", 5}, {"", 15}};

// Sets the colour of a status; an unknown status leaves the colour as it is.
void set_status_colour(Game& game, const std::string& status) {
  for (const StatusColour& entry : kStatusColours) {
    if (status == entry.status) {
      game.con.set_foreground(entry.colour);
      return;
    }
  }
}

void draw_enemy_line(Game& game) {
  const GameState& st = game.st;
  game.con.set_foreground(15);
  set_status_colour(game, st.enemy_status);
  if (st.enemy_hp <= st.enemy_weak_hp) game.con.set_foreground(kWeakColour);
  print_line(game, {"enemy demon: ", st.enemy_name, "|| hp:", number_piece(st.enemy_hp),
                    "| mp:", number_piece(st.enemy_mp), "| ap:", number_piece(st.enemy_ap)});
}

// The player's line sets no colour of its own before the status colour.
void draw_player_line(Game& game) {
  const GameState& st = game.st;
  set_status_colour(game, st.player_status);
  // The player's weak mark follows the maximum health of the moment.
  if (st.player_hp <= floor_value(double{st.player_max_hp} / 6)) {
    game.con.set_foreground(kWeakColour);
  }
  print_line(game, {"player-level:", number_piece(st.player_level), "|| hp: (",
                    number_piece(st.player_hp), "/", number_piece(st.player_max_hp), ") | mp: (",
                    number_piece(st.player_mp), "/", number_piece(st.player_max_mp),
                    ") | ap:", number_piece(st.player_ap), "|| dp:", number_piece(st.player_dp)});
}

void draw_menu(Game& game) {
  print_line(game, {"1 - attack"});
  print_line(game, {"2 - use an item"});
  for (int k = 0; k < kSpellSlots; ++k) {
    const SpellSlot& slot = game.st.spells[k];
    const std::string choice = std::string(1, static_cast<char>('3' + k)) + " - use spell: ";
    print_line(game, {choice, slot.name, " needs:", number_piece(slot.cost), "MP"});
  }
  print_line(game, {"6 - try to take exit portal"});
}

}  // namespace

Step battle_screen(Game& game) {
  GameState& st = game.st;
  if (st.player_mp < 0) st.player_mp = 0;
  if (st.enemy_mp < 0) st.enemy_mp = 0;
  game.con.clear_screen();
  draw_enemy_line(game);
  draw_player_line(game);

  if (st.player_status == "sle") {
    print_line(game, {"player is asleep, he can't fight"});
    st.player_status_turns = stored_difference(st.player_status_turns, 1);
    // Waking up starts the turn again, with no turn of the enemy between.
    if (st.player_status_turns == 0) {
      st.player_status = "";
      return Step::BattleTurn;
    }
  }
  draw_menu(game);
  return Step::BattleKeyLoop;
}

Step battle_key_loop(Game& game) {
  GameState& st = game.st;
  for (;;) {
    st.key = game.con.poll_key();
    if (st.key == "6") return Step::Escape;
    if (st.key == "1") return Step::Attack;
    if (st.key == "2") return Step::BattleItemScreen;
    for (int k = 0; k < kSpellSlots; ++k) {
      if (st.key == std::string(1, static_cast<char>('3' + k))) return cast_spell(game, k);
    }
  }
}

}  // namespace kestrel
