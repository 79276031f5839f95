#pragma once

#include <cstdint>
#include <string_view>

namespace kestrel {

// The high-score table, shared by every player: eight names, one per line,
// and eight singles.
inline constexpr std::string_view kHighScoreNames = "high score data save a.dat";
inline constexpr std::string_view kHighScoreScores = "high score data save b.dat";
inline constexpr int kNamesFile = 1;
inline constexpr int kScoresFile = 2;

// Entry n (from 0) is at byte 4 + 4n, counted from 1.
inline constexpr std::int64_t high_score_at(int n) {
  return 4 + 4 * n;
}

}  // namespace kestrel
