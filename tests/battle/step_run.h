#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include "support/headless.h"

namespace kestrel::testing {

// Runs the game from one step until it comes to one of `stops`, which it
// does not run: by default the main screen and the scoreboard, where every
// battle ends.
class StepRun {
 public:
  explicit StepRun(Step first, std::vector<Step> stops = {Step::MainScreen, Step::HighScoreUpdate})
      : s([this, first, stops = std::move(stops)](Game& game) {
          Step step = first;
          do {
            step = run_step(step, game);
          } while (std::find(stops.begin(), stops.end(), step) == stops.end());
          reached_ = step;
        }) {}

  // The step the run stopped at; empty while the game still runs.
  std::optional<Step> reached() const { return s.stopped() ? reached_ : std::nullopt; }

 private:
  std::optional<Step> reached_;  // before the session, which ends first

 public:
  Session s;
};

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
