// The high-score table: read it, place the current score when it beats the
// eighth entry, and write it back.
#include "game/core/core_steps.h"
#include "game/core/high_score_files.h"

namespace kestrel {

namespace {

void create_files(Console& con) {
  con.open_file(kHighScoreNames, FileMode::Output, kNamesFile);
  con.open_file(kHighScoreScores, FileMode::Binary, kScoresFile);
  for (int n = 0; n < kHighScoreEntries; ++n) con.write_line(kNamesFile, "");
  con.close_file(kNamesFile);
  con.close_file(kScoresFile);
}

void read_table(Game& game) {
  Console& con = game.con;
  auto& table = game.st.high_scores;
  con.open_file(kHighScoreNames, FileMode::Input, kNamesFile);
  con.open_file(kHighScoreScores, FileMode::Binary, kScoresFile);
  // Whole lines, so that a name holding a comma stays one name.
  for (HighScoreEntry& entry : table) entry.name = con.read_whole_line(kNamesFile);
  con.close_file(kNamesFile);
  for (int n = 0; n < kHighScoreEntries; ++n) {
    table[n].score = con.read_float_at(kScoresFile, high_score_at(n));
  }
  con.close_file(kScoresFile);
}

// The new entry takes the place of the best entry it beats; a tie never
// passes. Nothing moves down: the entry that stood there is lost.
void place_new_score(GameState& st) {
  int p = kHighScoreEntries - 1;
  while (p > 0 && st.score > st.high_scores[p - 1].score) --p;
  st.high_scores[p] = {st.hs_new_name, st.score};
}

// The files are opened for writing only here, so that a program ended at the
// name prompt leaves the table it found.
void write_table(Game& game) {
  Console& con = game.con;
  const auto& table = game.st.high_scores;
  con.open_file(kHighScoreNames, FileMode::Output, kNamesFile);
  con.open_file(kHighScoreScores, FileMode::Binary, kScoresFile);
  for (const HighScoreEntry& entry : table) con.write_line(kNamesFile, entry.name);
  con.close_file(kNamesFile);
  for (int n = 0; n < kHighScoreEntries; ++n) {
    con.write_float_at(kScoresFile, high_score_at(n), table[n].score);
  }
  con.close_file(kScoresFile);
}

}  // namespace

Step high_score_update(Game& game) {
  Console& con = game.con;
  GameState& st = game.st;
  con.clear_screen();
  if (!con.file_exists(kHighScoreNames)) create_files(con);
  read_table(game);
  if (st.score > st.high_scores.front().score) print_line(game, {"new high score!!"});
  if (st.score > st.high_scores.back().score) {
    print_prompt(game, "enter your name");
    st.hs_new_name = con.read_line();
    place_new_score(st);
  }
  write_table(game);
  return Step::ScoreboardScreen;
}

}  // namespace kestrel
