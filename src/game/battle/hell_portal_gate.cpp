// The hell portal: the five fighting layers, the first two closed to
// players of high level.
#include <string_view>

#include "game/battle/battle_steps.h"

namespace kestrel {

namespace {

constexpr std::string_view kGateLines[] = {
    "enter portal to hell and choose fighting layer",
    "1 - layer 1",
    "2 - layer 2",
    "3 - layer 3",
    "4 - layer 4",
    "5 - layer 5: fight satan",
    "space - back to main screen",
};

// A layer with a message is closed to players above its highest level.
struct GateLayer {
  std::string_view key;
  float highest_level;
  std::string_view closed_message;
};

constexpr GateLayer kGateLayers[] = {
    {"1", 6, "layer 1 is closed! can't enter!"},
    {"2", 12, "layer 2 is closed! can't enter!"},
    {"3", 0, ""},
    {"4", 0, ""},
    {"5", 0, ""},
};

}  // namespace

Step hell_portal_gate(Game& game) {
  GameState& st = game.st;
  game.con.clear_screen();
  for (std::string_view line : kGateLines) print_line(game, {line});

  for (;;) {
    st.key = game.con.poll_key();
    if (st.key == " ") return Step::MainScreen;
    for (int i = 0; i < static_cast<int>(std::size(kGateLayers)); ++i) {
      const GateLayer& gate = kGateLayers[i];
      if (st.key != gate.key) continue;
      if (!gate.closed_message.empty() && st.player_level > gate.highest_level) {
        return print_and_wait(game, gate.closed_message, 5, Step::MainScreen);
      }
      st.layer = static_cast<float>(i + 1);
      return Step::BattleSetUp;
    }
  }
}

}  // namespace kestrel
