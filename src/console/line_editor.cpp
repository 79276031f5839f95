/*
 * Applies the entry rules to keystrokes and turns number entries into values. key sorts one
 * keystroke into its effect and builds the text to add for Tab or a printable character. accepts
 * then judges the whole resulting text. A number entry is first scanned as a possible number
 * prefix, then read with strtod once normalised has rewritten D exponents.
 */
#include "console/line_editor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace kestrel {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The text of an entry as a number the C library reads: D exponents become
// E, and an unfinished exponent is dropped.
std::string normalised(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c == 'd' || c == 'D') c = 'e';
  }
  const auto e = s.find_first_of("eE");
  if (e != std::string::npos) {
    const std::string_view exponent = std::string_view(s).substr(e + 1);
    // Example: "2.5D+" becomes "2.5e+", whose exponent has no digit, so strtod is given "2.5".
    if (std::none_of(exponent.begin(), exponent.end(), is_digit)) s.erase(e);
  }
  return s;
}

}  // namespace

bool is_number_prefix(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digits = false;
  while (i < text.size() && is_digit(text[i])) ++i, digits = true;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, digits = true;
  }
  // An exponent letter counts only after a mantissa digit, so "." followed by "E" is refused,
  // while "1E" and "1E-" pass as prefixes.
  if (i < text.size() && digits &&
      std::string_view("eEdD").find(text[i]) != std::string_view::npos) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && is_digit(text[i])) ++i;
  }
  if (i != text.size()) return false;
  // A value that a single cannot hold is no number either.
  const double value = std::strtod(normalised(text).c_str(), nullptr);
  // Example: "1E39" fits a double but exceeds FLT_MAX, so the key that would complete it is
  // refused.
  return std::isfinite(value) && std::fabs(value) <= FLT_MAX;
}

float number_value(std::string_view text) {
  // A lone "-" or "." passes the prefix check, and strtod reads it as 0.
  if (!is_number_prefix(text)) return 0;
  return static_cast<float>(std::strtod(normalised(text).c_str(), nullptr));
}

bool LineEditor::accepts(std::string_view addition) const {
  if (text_.size() + addition.size() > kMaxLength) return false;
  if (kind_ == Kind::Number) return is_number_prefix(text_ + std::string(addition));
  if (addition == ",") {
    // A comma is taken only inside double quotes.
    return std::count(text_.begin(), text_.end(), '"') % 2 == 1;
  }
  return true;
}

LineEditor::Effect LineEditor::key(std::string_view key, int column) {
  if (key.size() != 1) return Effect::Ignored;  // extended keys
  const char c = key[0];
  if (c == '\r') return Effect::Finished;
  if (c == '\b') {
    if (text_.empty()) return Effect::Ignored;
    text_.pop_back();
    return Effect::Erased;
  }
  std::string addition;
  if (c == '\t') {
    if (kind_ == Kind::Number) return Effect::Ignored;
    const int col = std::clamp(column, 1, 80) - 1;
    const std::size_t room = kMaxLength - text_.size();
    // Example: column 11 gives col 10, and 8 - 10 % 8 = 6 blanks, so the next character lands in
    // column 17. Near the 255-character limit, the count shrinks to the room left.
    addition.assign(std::min<std::size_t>(static_cast<std::size_t>(8 - col % 8), room), ' ');
    if (addition.empty()) return Effect::Ignored;
  } else if (static_cast<unsigned char>(c) < 32 || c == 127) {
    return Effect::Ignored;
  } else {
    addition.assign(1, c);
  }
  if (!accepts(addition)) return Effect::Ignored;
  text_ += addition;
  return Effect::Inserted;
}

}  // namespace kestrel
