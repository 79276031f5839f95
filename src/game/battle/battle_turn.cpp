// The head of every turn of the player: confusion and poison act, then a
// player out of health is revived by a spell or defeated.
#include <string>

#include "game/battle/battle_steps.h"

namespace kestrel {

namespace {

// Only the first slot holding a reviving spell is tried, affordable or not.
bool revive(Game& game) {
  GameState& st = game.st;
  for (const SpellSlot& slot : st.spells) {
    if (slot.type_code != "rev") continue;
    if (slot.cost > st.player_mp) return false;
    st.player_mp = stored_difference(st.player_mp, slot.cost);
    st.player_hp = slot.power > st.player_max_hp ? st.player_max_hp : slot.power;
    if (st.player_hp <= 0) return false;
    print_line(game, {"player was near defeat then revived by revive spell!!"});
    game.con.wait_seconds(5);
    return true;
  }
  return false;
}

Step defeat(Game& game) {
  GameState& st = game.st;
  print_line(game, {"player was defeated..."});
  st.player_hp = st.player_max_hp;
  st.player_mp = st.player_max_mp;
  st.win_streak = 0;
  st.enemy_status = "";
  if (st.continues == 0) {
    print_line(game, {"you are out of continues! GAME OVER!"});
    game.con.play_music("ffdca");
    game.con.wait_seconds(10);
    return Step::HighScoreUpdate;
  }
  st.continues = stored_difference(st.continues, 1);
  print_line(game, {number_piece(st.continues), "continues left..."});
  game.con.wait_seconds(5);
  return Step::MainScreen;
}

}  // namespace

Step battle_turn(Game& game) {
  GameState& st = game.st;
  if (st.player_status == "con") {
    st.confusion_roll = roll(game, 3);
    if (st.confusion_roll == 2) {
      st.player_hp = stored_difference(st.player_hp, st.player_ap);
      print_line(game, {"player hurt itself in confusion!"});
      game.con.wait_seconds(3);
    }
    st.player_status_turns = stored_difference(st.player_status_turns, 1);
    if (st.player_status_turns == 0) st.player_status = "";
  }
  if (st.player_status == "poi") {
    // Poison is never counted down: the same loss at every turn start.
    st.player_hp = stored_difference(st.player_hp, st.player_status_turns);
    print_line(game, {"player is hurt by poison!"});
    game.con.wait_seconds(3);
  }
  if (st.player_hp > 0) return Step::BattleScreen;

  game.con.set_foreground(15);
  if (revive(game)) return Step::BattleScreen;
  return defeat(game);
}

}  // namespace kestrel
