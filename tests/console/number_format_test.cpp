/*
 * Checks `format_number` against a table of floats and the text the console prints for them, and
 * checks that `floor_value` rounds down.
 */
#include "console/number_format.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

struct NumberCase {
  float value;
  const char* printed;
};

TEST(FormatNumber, PrintsLikeTheConsole) {
  // Non-negative values start with a space and negatives with a minus, and no zero comes before
  // the point; at most seven digits are kept, so 1234567.5 rounds to 1234568 and 9999999.5 carries
  // into 1E+07.
  const NumberCase cases[] = {
      {0.0f, " 0"},
      {1.0f, " 1"},
      {-1.0f, "-1"},
      {0.5f, " .5"},
      {0.1f, " .1"},
      {1.0f / 3.0f, " .3333333"},
      {2.5f, " 2.5"},
      {83.0f, " 83"},
      {9999999.0f, " 9999999"},
      {10000000.0f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {0.001f, " .001"},
      {0.0001234567f, " 1.234567E-04"},
      {1e-7f, " .0000001"},
      {1e-8f, " 1E-08"},
      {3.4e38f, " 3.4E+38"},
      {-0.25f, "-.25"},
      {35500.0f, " 35500"},
      {-123.5f, "-123.5"},
      {1234567.5f, " 1234568"},
      {9999999.5f, " 1E+07"},
      {0.12345678f, " .1234568"},
      {-0.0f, " 0"},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(format_number(c.value), c.printed) << "value " << c.value;
  }
}

TEST(FloorValue, RoundsTowardsMinusInfinity) {
  EXPECT_EQ(floor_value(83.33), 83.0f);
  // Towards minus infinity: -0.5 goes to -1, not to 0 as truncation would.
  EXPECT_EQ(floor_value(-0.5), -1.0f);
  EXPECT_EQ(floor_value(5.0), 5.0f);
}

}  // namespace
}  // namespace kestrel
