#pragma once

#include <optional>
#include <ostream>

#include "game/steps.h"
#include "support/headless.h"

namespace kestrel::testing {

// The shop, the put-away screen and the item portal run on their own: the
// flow starts at `first` and stops where it leaves them (the main screen, the
// released ghost), which `left` then holds.
struct ShopFlow {
  static bool ours(Step step) {
    return step == Step::ShopScreen || step == Step::PurchaseAftermath ||
           step == Step::PutAwayScreen || step == Step::ItemPortalScreen ||
           step == Step::PortalItemUse;
  }

  explicit ShopFlow(Step first)
      : s([this, first](Game& game) {
          Step step = first;
          while (ours(step)) step = run_step(step, game);
          left = step;
        }) {}

  std::optional<Step> left;
  Session s;
};

}  // namespace kestrel::testing

namespace kestrel {
inline void PrintTo(Step step, std::ostream* os) {
  *os << step_name(step);
}
}  // namespace kestrel
