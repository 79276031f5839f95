#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "game/steps.h"
#include "support/headless.h"

namespace kestrel::testing {

// Runs the game from one step until it comes to a step where it should stop,
// which it does not run, so that the screen left behind can be looked at. A
// key typed ahead for that step stays in the session's key queue.
class StepRun {
 public:
  // Stops at the first step after `first` for which `stop_at` holds.
  StepRun(Step first, std::function<bool(Step)> stop_at)
      : s([this, first, stop_at = std::move(stop_at)](Game& game) {
          Step step = first;
          do {
            step = run_step(step, game);
          } while (!stop_at(step));
          reached_ = step;
        }) {}

  // Stops at any of `stops`.
  StepRun(Step first, std::vector<Step> stops)
      : StepRun(first, [stops = std::move(stops)](Step step) {
          return std::find(stops.begin(), stops.end(), step) != stops.end();
        }) {}

  // The step the run stopped at; empty while the game still runs.
  std::optional<Step> reached() const { return s.stopped() ? reached_ : std::nullopt; }

 private:
  std::optional<Step> reached_;  // before the session, which ends first

 public:
  Session s;
};

}  // namespace kestrel::testing

namespace kestrel {
inline void PrintTo(Step step, std::ostream* os) {
  *os << step_name(step);
}
}  // namespace kestrel
