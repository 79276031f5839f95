/*
 * Prints a single in seven-digit scientific form and takes the mantissa digits and exponent from
 * that buffer, dropping trailing zeros. The exponent and the place of the last digit then choose
 * the layout: E notation, a leading point with zeros, trailing zeros added, or a point inside the
 * digits.
 */
#include "console/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kestrel {

float floor_value(double value) {
  return static_cast<float>(std::floor(value));
}

std::string format_number(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-INF" : " INF";
  std::string text = std::signbit(value) && value != 0 ? "-" : " ";
  if (value == 0) return " 0";

  // Seven significant digits and the exponent of the first one.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6e", std::fabs(static_cast<double>(value)));
  // The buffer reads d.dddddde±XX: the first digit is at 0, six more are at 2 to 7, and the signed
  // exponent starts at 9.
  std::string digits{buffer[0]};
  digits.append(buffer + 2, 6);
  const int exponent = std::atoi(buffer + 9);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int count = static_cast<int>(digits.size());

  // Places after the point of the last digit in plain notation.
  const int places = count - 1 - exponent;
  // Example: 0.00000012 has digits "12" and exponent -7, so places = 2 - 1 + 7 = 8 and it prints
  // as " 1.2E-07".
  if (exponent >= 7 || places >= 8) {
    text += digits[0];
    if (count > 1) text += "." + digits.substr(1);
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return text + tail;
  }
  if (exponent < 0)
    return text + "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  if (count <= exponent + 1)
    return text + digits + std::string(static_cast<std::size_t>(exponent + 1 - count), '0');
  return text + digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
         digits.substr(static_cast<std::size_t>(exponent + 1));
}

}  // namespace kestrel
