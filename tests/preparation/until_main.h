#pragma once

#include <string>

#include "support/headless.h"

namespace kestrel::testing {

// Plays from `first` and stops where the game goes back to the main screen,
// without drawing it, so that the screen left behind can be looked at.
struct UntilMain {
  explicit UntilMain(Step first)
      : session([this, first](Game& g) {
          for (Step step = first; step != Step::MainScreen;) step = run_step(step, g);
          reached_main = true;
          key_for_main = g.con.io().keys.poll();
        }) {}

  GameState& state() { return session.state(); }

  bool reached_main = false;
  // The key left queued for the main screen's menu, if any.
  std::string key_for_main;
  Session session;
};

}  // namespace kestrel::testing
