#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

enum class FileMode {
  Binary,  // read and write, created when missing, never emptied
  Input,   // the file must exist
  Output,  // created, or emptied when it exists
};

// Numbered files in one folder, the program's folder. Every failure throws
// RuntimeError.
//
// Only regular files of the folder itself are used. A name that holds a path
// separator is refused; no link is followed; a link, a folder, a pipe, a
// device or a socket in a file's place fails at once, without being opened;
// and so does a file with more than one name, since its other names may lie
// anywhere.
//
// Files are used in pieces of work. Nothing is written in place: what a piece
// writes goes to new files beside the old ones (hidden, named like
// ".kestrel-XXXXXX.tmp"), which replace the old files, once their data is on
// the disk, only when the piece is kept. A piece that is not kept, or that a
// kill cuts short, leaves every file as it was. Pieces of work on one folder
// are serialised between programs by a lock on the folder, and new files that
// a killed program left behind are removed under that lock. Outside a piece
// begun with try_begin_work, a piece runs from the first open to the close
// that leaves no file open, and is kept unless one of its operations failed.
class FileTable {
 public:
  static constexpr int kMaxFiles = 255;

  // Removes what a killed program left behind, unless another one is busy
  // with its own files.
  explicit FileTable(std::filesystem::path folder);
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  const std::filesystem::path& folder() const { return folder_; }

  // Pieces of work. Begins one when no other program holds the folder's
  // lock; false when one does.
  bool try_begin_work();
  // Ends the piece: closes every file and, when `keep`, puts what it wrote in
  // place of the old files. When that fails, nothing of it is kept and the
  // failure is thrown.
  void end_work(bool keep);
  bool in_work() const { return work_ != Work::None; }

  // A name must stay inside the folder: a path separator, a NUL byte, an
  // empty name, "." or ".." is refused (error 64).
  void open(std::string_view name, FileMode mode, int number);
  void close(int number);
  // Closes every file, as the program ends: a piece begun with
  // try_begin_work is not kept; one that runs from open to close is kept as
  // closing its last file would.
  void close_all();
  bool is_open(int number) const;

  // The text and CR LF.
  void write_line(int number, std::string_view text);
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
  // A file the piece writes: its new contents, under a name of their own
  // until the piece is kept.
  struct NewFile {
    std::string name;
    std::string temporary;
    int fd;
  };
  enum class Work { None, Begun, Implicit };

  template <typename Operation>
  auto noting_failure(Operation&& operation);
  OpenFile& get(int number, FileMode mode);
  void check_name(std::string_view name) const;
  NewFile* new_file_of(std::string_view name);
  // New contents for `name`: with the permissions of the `old` file when
  // there is one, and a copy of what `contents_from` holds when it is open.
  NewFile& make_new_file(std::string_view name, const struct stat* old, int contents_from);
  void make_writable(OpenFile& file);
  int open_in_folder(const std::string& name, int flags) const;
  // False when `wait` is false and another program holds the lock.
  bool lock(bool wait);
  void unlock();
  void remove_leftovers();
  void throw_away_new_files();

  std::filesystem::path folder_;
  int folder_fd_ = -1;
  bool locked_ = false;
  Work work_ = Work::None;
  bool implicit_failed_ = false;
  std::vector<NewFile> new_files_;
  std::array<std::unique_ptr<OpenFile>, kMaxFiles + 1> files_;
};

}  // namespace kestrel
