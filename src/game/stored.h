#pragma once

namespace kestrel {

// How the game computes: an expression is evaluated in double and its value
// is rounded to a single once, when it is stored in a variable. The helpers
// take their operands as doubles, so every step of the expression runs in
// double and the only rounding is the one on return.

// A value rounded as a variable stores it.
constexpr float stored(double value) {
  return static_cast<float>(value);
}

constexpr float stored_sum(double a, double b) {
  return stored(a + b);
}
constexpr float stored_sum(double a, double b, double c) {
  return stored(a + b + c);
}
constexpr float stored_difference(double a, double b) {
  return stored(a - b);
}
constexpr float stored_quotient(double a, double b) {
  return stored(a / b);
}

}  // namespace kestrel
