// A save pair of arbitrary bytes: loading it never fails badly, and what was
// loaded saves and loads back to the same bytes.
#include <cstdint>

#include "fuzz_host.h"
#include "game/core/core_steps.h"

namespace {

using namespace kestrel;

// Loads the pair under `name` into a fresh state and saves it under `copy`.
void load_and_save(Console& con, std::string_view name, std::string_view copy) {
  GameState st;
  Game game{con, st};
  st.save_file_a = std::string(name) + " zqt save a.dat";
  st.save_file_b = std::string(name) + " zqt save b.dat";
  if (load_game(game) != Step::MainScreen) __builtin_trap();
  st.save_file_a = std::string(copy) + " zqt save a.dat";
  st.save_file_b = std::string(copy) + " zqt save b.dat";
  std::filesystem::remove(fuzz::folder() / st.save_file_b);
  // The pause after "game saved!" runs out.
  if (save_game(game) != Step::MainScreen) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [text, binary] = fuzz::halves(data, size);
  fuzz::write(fuzz::folder() / "in zqt save a.dat", text);
  fuzz::write(fuzz::folder() / "in zqt save b.dat", binary);
  // One console for all the inputs, as a program has one for all its games:
  // loads and saves never wait for a key, so nothing ever stops it.
  static fuzz::Host host;
  static ConsoleIO io;
  static Console con(io, host, fuzz::folder());
  load_and_save(con, "in", "once");
  load_and_save(con, "once", "twice");
  for (const char* half : {" zqt save a.dat", " zqt save b.dat"}) {
    if (fuzz::read(fuzz::folder() / (std::string("once") + half)) !=
        fuzz::read(fuzz::folder() / (std::string("twice") + half))) {
      __builtin_trap();
    }
  }
  return 0;
}
