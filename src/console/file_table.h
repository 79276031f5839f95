#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kestrel {

enum class FileMode {
  Binary,  // read and write, created when missing, never emptied
  Input,   // the file must exist
  Output,  // created, or emptied when it exists
};

// Numbered files in one folder. Every failure throws RuntimeError.
class FileTable {
 public:
  static constexpr int kMaxFiles = 255;

  explicit FileTable(std::filesystem::path folder);
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  const std::filesystem::path& folder() const { return folder_; }

  // A name must stay inside the folder: a path separator, a NUL byte, an
  // empty name, "." or ".." is refused (error 64).
  void open(std::string_view name, FileMode mode, int number);
  void close(int number);
  void close_all();
  bool is_open(int number) const;

  // The text and CR LF.
  void write_line(int number, std::string_view text);
  // One comma- or line-separated field: leading blanks and tabs skipped; an
  // unquoted field ends at a comma, CR or LF and loses its trailing blanks and
  // tabs; a field that begins with a double quote runs to the next double
  // quote, across line ends, and what follows up to the next comma or line
  // end is skipped. At the end of the file: error 62.
  std::string read_field(int number);
  // One whole line, without its CR LF and with every byte kept. At the end of
  // the file: error 62.
  std::string read_whole_line(int number);
  // A 4-byte little-endian single at a position counted from 1; missing bytes
  // read as zero.
  float read_float_at(int number, std::int64_t position);
  // Writing past the end grows the file with zero bytes.
  void write_float_at(int number, std::int64_t position, float value);

  // True when the name is usable and names something that is not a folder.
  bool exists(std::string_view name) const;

 private:
  struct OpenFile;
  OpenFile& get(int number, FileMode mode);
  std::filesystem::path resolve(std::string_view name) const;

  std::filesystem::path folder_;
  std::array<std::unique_ptr<OpenFile>, kMaxFiles + 1> files_;
};

}  // namespace kestrel
