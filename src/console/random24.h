#pragma once

#include <cstdint>

namespace kestrel {

// The console's 24-bit generator.
class Random24 {
 public:
  static constexpr std::uint32_t kStartState = 327680;
  static constexpr std::uint32_t kMultiplier = 16598013;
  static constexpr std::uint32_t kIncrement = 12820163;
  static constexpr std::uint32_t kModulus = 1u << 24;

  // Keeps the state's low 8 bits; the upper 16 come from the bits of x taken
  // as a 64-bit double: m = its upper 32 bits, then the low 16 bits of
  // m XOR (m >> 16).
  void seed(double x);
  // Advances the state and returns state / 2^24, in [0, 1).
  float next_fraction();

  std::uint32_t state() const { return state_; }
  void set_state(std::uint32_t state) { state_ = state % kModulus; }

 private:
  std::uint32_t state_ = kStartState;
};

}  // namespace kestrel
