// Time of 100 enemy set-ups of each kind on layer 3, on the real clock. Every
// roll reseeds from the clock, so a narrow row such as the layer-3 slime's
// draws again and again; this shows how long that takes.
#include <chrono>
#include <cstdio>

#include "support/temp_folder.h"
#include "console/console.h"
#include "console/real_time_host.h"
#include "game/battle/battle_steps.h"
#include "game/battle/enemy_table.h"

int main() {
  using Clock = std::chrono::steady_clock;
  kestrel::ConsoleIO io;
  kestrel::RealTimeHost host;
  const kestrel::testing::TempFolder folder("kestrel-bench");
  kestrel::Console con(io, host, folder.path());
  kestrel::GameState st;
  kestrel::Game game{con, st};

  constexpr int kSetUps = 100;
  double total = 0;
  double slowest = 0;
  for (int kind = 0; kind < kestrel::kEnemyKinds; ++kind) {
    double kind_slowest = 0;
    const auto start = Clock::now();
    for (int i = 0; i < kSetUps; ++i) {
      const auto one = Clock::now();
      st.enemy_kind = static_cast<float>(kind);
      st.layer = 3;
      if (kestrel::released_ghost(game) == kestrel::Step::SpellChoice) kestrel::spell_choice(game);
      const double seconds = std::chrono::duration<double>(Clock::now() - one).count();
      if (seconds > kind_slowest) kind_slowest = seconds;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    total += seconds;
    if (kind_slowest > slowest) slowest = kind_slowest;
    std::printf("%-9s %3d set-ups  %8.3f s  (%7.2f ms each, slowest %7.2f ms)\n",
                kestrel::kEnemyTable[kind].name.data(), kSetUps, seconds, 1000 * seconds / kSetUps,
                1000 * kind_slowest);
  }
  std::printf("all kinds %d set-ups  %8.3f s  (slowest %.2f ms)\n", kSetUps * kestrel::kEnemyKinds,
              total, 1000 * slowest);
  return 0;
}
