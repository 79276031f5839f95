// Arbitrary keys typed into a text entry and a number entry.
#include <algorithm>
#include <cstdint>
#include <string>

#include "console/line_editor.h"

namespace {

void check(kestrel::LineEditor::Kind kind, const std::uint8_t* data, std::size_t size) {
  kestrel::LineEditor editor(kind);
  int column = 1;
  for (std::size_t i = 0; i < size; ++i) {
    // A NUL byte starts an extended key with the byte after it.
    std::string key(1, static_cast<char>(data[i]));
    if (data[i] == 0 && i + 1 < size) key += static_cast<char>(data[++i]);
    const auto effect = editor.key(key, column);
    if (effect == kestrel::LineEditor::Effect::Finished) break;
    column = static_cast<int>(editor.text().size() % 80) + 1;
    const std::string& text = editor.text();
    if (text.size() > kestrel::LineEditor::kMaxLength) __builtin_trap();
    if (kind == kestrel::LineEditor::Kind::Number && !kestrel::is_number_prefix(text))
      __builtin_trap();
    if (kind == kestrel::LineEditor::Kind::Text) {
      // Every comma stands inside double quotes.
      bool quoted = false;
      for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) __builtin_trap();
        if (static_cast<unsigned char>(c) < 32) __builtin_trap();
      }
    }
  }
  if (kind == kestrel::LineEditor::Kind::Number) (void)kestrel::number_value(editor.text());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check(kestrel::LineEditor::Kind::Text, data, size);
  check(kestrel::LineEditor::Kind::Number, data, size);
  return 0;
}
