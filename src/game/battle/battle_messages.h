#pragma once

#include <string_view>

namespace kestrel {

// Lines that several battle actions print.
inline constexpr std::string_view kTooTired = "you can't do this your too tired!";
inline constexpr std::string_view kCannotBeAttacked = "this kind of enemy can't be attacked!";
inline constexpr std::string_view kEnemyAttacked = "enemy attacked!";

}  // namespace kestrel
