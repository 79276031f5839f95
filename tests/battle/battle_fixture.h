#pragma once

#include <vector>

#include "core/core_fixture.h"
#include "game/state.h"
#include "game/steps.h"
#include "support/step_run.h"

namespace kestrel::testing {

// Where every battle ends: back on the main screen, or at the scoreboard.
inline const std::vector<Step> kBattleOver = {Step::MainScreen, Step::HighScoreUpdate};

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
