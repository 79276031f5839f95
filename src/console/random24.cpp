/*
 * Steps the 24-bit linear congruential generator, state = (state × multiplier + increment) mod
 * 2^24, in 64-bit arithmetic so the product cannot overflow.
 */
#include "console/random24.h"

#include <bit>

namespace kestrel {

void Random24::seed(double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const auto m = static_cast<std::uint32_t>(bits >> 32);
  const std::uint32_t upper = (m ^ (m >> 16)) & 0xFFFFu;
  state_ = (upper << 8) | (state_ & 0xFFu);
}

float Random24::next_fraction() {
  state_ = static_cast<std::uint32_t>(
      (static_cast<std::uint64_t>(state_) * kMultiplier + kIncrement) % kModulus);
  return static_cast<float>(state_) / static_cast<float>(kModulus);
}

}  // namespace kestrel
