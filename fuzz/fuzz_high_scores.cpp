// A high-score pair of arbitrary bytes and a score: the visit always writes
// back eight names and eight scores, and never loses an entry it did not
// replace.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "fuzz_host.h"
#include "game/core/core_steps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrel;
  if (size < 4) return 0;
  std::uint32_t bits;
  std::memcpy(&bits, data, 4);
  const auto [names, scores] = fuzz::halves(data + 4, size - 4);
  fuzz::write(fuzz::folder() / "high score data save a.dat", names);
  fuzz::write(fuzz::folder() / "high score data save b.dat", scores);

  fuzz::Host host("winner\r");
  ConsoleIO io;
  Console con(io, host, fuzz::folder());
  GameState st;
  Game game{con, st};
  st.score = std::bit_cast<float>(bits);
  try {
    high_score_update(game);
  } catch (const ProgramStop&) {
    __builtin_trap();  // the visit never waits for more than the name
  }
  const std::string written = fuzz::read(fuzz::folder() / "high score data save a.dat");
  if (std::count(written.begin(), written.end(), '\n') != 8) __builtin_trap();
  if (fuzz::read(fuzz::folder() / "high score data save b.dat").size() < 35) __builtin_trap();
  return 0;
}
