#pragma once

#include <string>
#include <string_view>

namespace kestrel {

// The editing rules of a typed entry, apart from the screen: echo, Backspace,
// Tab to the next multiple of 8, Enter ends, at most 255 characters, commas
// refused outside double quotes; a number entry refuses every key that would
// make it an invalid number.
class LineEditor {
 public:
  static constexpr std::size_t kMaxLength = 255;
  enum class Kind { Text, Number };
  enum class Effect { Ignored, Inserted, Erased, Finished };

  explicit LineEditor(Kind kind) : kind_(kind) {}

  // `column` is the screen column (from 1) where the next character would go;
  // Tab fills blanks up to the next tab stop from there.
  Effect key(std::string_view key, int column);
  const std::string& text() const { return text_; }

 private:
  bool accepts(std::string_view addition) const;

  Kind kind_;
  std::string text_;
};

// True when the text is a number, or the start of one, that a number entry
// may hold.
bool is_number_prefix(std::string_view text);
// The value of a number entry; 0 for an empty entry or a lone sign or point.
float number_value(std::string_view text);

}  // namespace kestrel
