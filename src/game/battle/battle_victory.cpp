// A beaten enemy: gold, blessings and score, or the end of the game when it
// was satan.
#include "game/battle/battle_steps.h"

namespace kestrel {

namespace {

// Gold by the roll of 18.
constexpr float kGoldByRoll[18] = {300, 300, 300,  300, 300, 500, 500, 500, 500,
                                   700, 700, 1200, 150, 150, 150, 150, 150, 150};

struct LayerReward {
  float blessings;
  float score;
};
constexpr LayerReward kLayerRewards[4] = {{1, 250}, {2, 500}, {3, 1000}, {4, 2000}};

constexpr float kStreakForContinue = 7;

Step final_boss_beaten(Game& game) {
  print_line(game, {"you have defeated satan! peace is restored on heaven and earth!!"});
  print_line(game, {"THE END :)"});
  game.con.play_music("accgffdcgcgffaccegg");
  game.con.wait_seconds(12);
  game.st.score = stored_sum(game.st.score, 50000);
  return Step::HighScoreUpdate;
}

Step enemy_beaten(Game& game) {
  GameState& st = game.st;
  print_line(game, {"enemy is defeated!"});
  st.gold_roll = roll(game, 18);
  st.gold = stored_sum(st.gold, kGoldByRoll[static_cast<int>(st.gold_roll)]);
  print_line(game, {"earned some gold!"});

  // Any other layer pays no blessings and keeps the layer bonus of the
  // victory before.
  for (int layer = 1; layer <= 4; ++layer) {
    if (st.layer != static_cast<float>(layer)) continue;
    st.blessings = stored_sum(st.blessings, kLayerRewards[layer - 1].blessings);
    st.layer_bonus = kLayerRewards[layer - 1].score;
  }
  st.score = stored_sum(st.score, st.score_bonus, st.layer_bonus);
  st.score_earned = stored_sum(st.score_bonus, st.layer_bonus);
  print_line(game, {"you earn a score of", number_piece(st.score_earned)});
  print_line(game, {"current score:", number_piece(st.score)});
  print_line(game, {"earned some blessings + !!"});

  st.win_streak = stored_sum(st.win_streak, 1);
  if (st.win_streak == kStreakForContinue) {
    print_line(game, {"you defeated 7 enemies in a row!"});
    print_line(game, {"you earn a continue! congrats :)"});
    st.continues = stored_sum(st.continues, 1);
    st.win_streak = 0;
  }
  print_line(game, {"press any key to continue!"});
  st.enemy_status = "";
  game.con.wait_seconds(0);
  return Step::MainScreen;
}

}  // namespace

Step battle_victory(Game& game) {
  game.con.set_foreground(15);
  game.con.wait_seconds(3);
  game.con.clear_screen();
  // Satan is known by his name alone.
  if (game.st.enemy_name == "satan") return final_boss_beaten(game);
  return enemy_beaten(game);
}

}  // namespace kestrel
