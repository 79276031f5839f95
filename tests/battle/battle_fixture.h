#pragma once

#include <vector>

#include "game/state.h"
#include "game/steps.h"
#include "support/step_run.h"

namespace kestrel::testing {

// Where every battle ends: back on the main screen, or at the scoreboard.
inline const std::vector<Step> kBattleOver = {Step::MainScreen, Step::HighScoreUpdate};

// A player as a new game leaves him, with the continues of a new start.
inline void new_player(GameState& st) {
  st.player_max_hp = 500;
  st.player_max_mp = 150;
  st.player_level = 0;
  st.player_ap = 80;
  st.player_hp = 500;
  st.player_mp = 150;
  st.player_dp = 0;
  st.gold = 900;
  st.continues = 12;
}

// An enemy met in battle, as the set-up leaves it.
struct Enemy {
  const char* name;
  const char* body;
  float hp, mp, ap;
  float weak_hp = 0;
};

inline void meet(GameState& st, const Enemy& enemy) {
  st.enemy_name = enemy.name;
  st.enemy_body = enemy.body;
  st.enemy_hp = enemy.hp;
  st.enemy_mp = enemy.mp;
  st.enemy_ap = enemy.ap;
  st.enemy_weak_hp = enemy.weak_hp;
}

}  // namespace kestrel::testing
