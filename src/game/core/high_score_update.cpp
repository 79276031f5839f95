// The high-score table: read it, place the current score when it beats the
// eighth entry, and write it back.
#include "game/core/core_steps.h"
#include "game/core/high_score_files.h"

namespace kestrel {

namespace {

// Eight empty names and an empty scores file, unless the names are there.
// The look and the making are one piece of work, so that two programs never
// both make them.
void create_files(Console& con) {
  con.begin_file_work();
  if (!con.file_exists(kHighScoreNames)) {
    con.open_file(kHighScoreNames, FileMode::Output, kNamesFile);
    con.open_file(kHighScoreScores, FileMode::Binary, kScoresFile);
    for (int n = 0; n < kHighScoreEntries; ++n) con.write_line(kNamesFile, "");
    con.close_file(kNamesFile);
    con.close_file(kScoresFile);
  }
  con.end_file_work();
}

void read_table(Game& game) {
  Console& con = game.con;
  auto& table = game.st.high_scores;
  con.open_file(kHighScoreNames, FileMode::Input, kNamesFile);
  con.open_file(kHighScoreScores, FileMode::Binary, kScoresFile);
  // Whole lines, so that a name holding a comma stays one name.
  for (HighScoreEntry& entry : table) con.read_whole_line(kNamesFile, entry.name);
  con.close_file(kNamesFile);
  for (int n = 0; n < kHighScoreEntries; ++n) {
    con.read_float_at(kScoresFile, high_score_at(n), table[n].score);
  }
  con.close_file(kScoresFile);
}

// A new score qualifies unless it is at most the eighth score, rather than
// only when it is above it: a comparison with a score that is not a number is
// false, so an eighth score that is not a number never keeps a new entry out.
bool qualifies(const GameState& st) {
  return !(st.score <= st.high_scores.back().score);
}

// The new entry takes the place of the best entry it beats; a tie never
// passes. Nothing moves down: the entry that stood there is lost.
void place_new_score(GameState& st) {
  int p = kHighScoreEntries - 1;
  while (p > 0 && st.score > st.high_scores[p - 1].score) --p;
  st.high_scores[p] = {st.hs_new_name, st.score};
}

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
  create_files(con);
  con.begin_file_work();
  const bool first_whole = !con.first_failure([&] { read_table(game); });
  con.end_file_work();
  if (st.score > st.high_scores.front().score) print_line(game, {"new high score!!"});
  const bool placed = qualifies(st);
  if (placed) {
    print_prompt(game, "enter your name");
    st.hs_new_name = con.read_line();
  }
  // The files are written only now, so that a program ended at the name
  // prompt leaves the table it found. Another program may have changed the
  // table meanwhile: the new entry goes into the table as it stands now,
  // read again without showing again what the first reading showed. A
  // reading that failed part of the way is never written back: when the
  // second one fails, the first one's table stands, whole; when both failed,
  // nothing is written.
  con.begin_file_work();
  const auto first_table = st.high_scores;
  const auto failure = con.quietly([&] { read_table(game); });
  if (failure) st.high_scores = first_table;
  if (placed && qualifies(st)) place_new_score(st);
  if (failure && !first_whole) {
    con.raise(*failure);
  } else {
    write_table(game);
  }
  con.end_file_work();
  return Step::ScoreboardScreen;
}

}  // namespace kestrel
