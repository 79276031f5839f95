#pragma once

#include <string>

namespace kestrel {

// A number as the console prints it: a leading blank for zero and positive
// values ("-" for negative), at most 7 significant digits, no trailing zeros,
// no zero before the point; E notation with a signed two-digit exponent from
// 10000000 up and for values whose last digit lies 8 or more places after
// the point.
std::string format_number(float value);

// The whole part of a value, rounded towards minus infinity, as a single.
float floor_value(double value);

}  // namespace kestrel
