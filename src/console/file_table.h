#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/runtime_error.h"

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
// device or a socket in a file's place fails at once, without being opened.
//
// Files are used in pieces of work, and only inside one. Nothing is written
// in place: what a piece writes goes to new files in the game's own work
// folder inside the program's folder (".kestrel-work"), which replace the old
// files, all together, only when the piece is kept. A piece that is not kept,
// or that a kill cuts short before it is committed, leaves every file as it
// was; one that a kill cuts short after it is committed is finished by the
// next program to start or the next piece to begin. Pieces of work on one
// folder are serialised between programs by a lock on the folder.
//
// A new file takes the old file's permissions before anything goes into it,
// and its owner and group where the program may give them.
class FileTable {
 public:
  static constexpr int kMaxFiles = 255;

  struct Settings {
    // Asked during long reads and copies: when it says yes, the read or copy
    // ends with ProgramStop.
    std::function<bool()> stop_requested;
    // Whether new files are synced to the disk before they are committed.
    bool sync = true;
  };

  // Finishes or removes what a killed program left behind, unless another
  // one is busy with its own files.
  FileTable(std::filesystem::path folder, Settings settings);
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  const std::filesystem::path& folder() const { return folder_; }

  // Begins a piece of work when no other program holds the folder's lock;
  // false when one does. It first finishes what a killed program committed;
  // when that cannot be done, every open of the piece fails with the reason.
  bool try_begin_work();
  // Ends the piece: closes every file and, when `keep`, commits what it
  // wrote. When the commit fails, nothing of it is kept and the failure is
  // thrown.
  void end_work(bool keep);

  // A name must stay inside the folder: a path separator, a NUL byte, an
  // empty name, "." or ".." is refused (error 64). Opening a file outside a
  // piece of work is a fault of the caller (std::logic_error).
  void open(std::string_view name, FileMode mode, int number);
  void close(int number);
  // Closes every file, as the program ends; a piece of work is not kept.
  void close_all();
  bool is_open(int number) const;

  // The text and CR LF.
  void write_line(int number, std::string_view text);
  // One whole line, without its CR LF and with every byte kept; nothing at
  // the end of the file.
  std::optional<std::string> read_whole_line(int number);
  // A 4-byte little-endian single at a position counted from 1; missing bytes
  // read as zero.
  float read_float_at(int number, std::int64_t position);
  // Writing past the end grows the file with zero bytes.
  void write_float_at(int number, std::int64_t position, float value);

  // True when the name is usable and names something that is not a folder.
  bool exists(std::string_view name) const;

 private:
  struct OpenFile;
  struct OldFile;
  // New contents for a file of the folder, in the work folder until the
  // piece is committed.
  struct NewFile {
    std::string name;
    std::string temporary;
    int fd;
  };

  OpenFile& get(int number, FileMode mode);
  std::unique_ptr<OpenFile> open_file(const std::string& name, FileMode mode);
  // New contents for `name`, empty, with the old file's permissions and
  // owner when there is one.
  NewFile& make_new_file(const std::string& name, const OldFile* old);
  // A binary file's first write: its new contents start as a copy.
  void make_writable(OpenFile& file);
  // Bytes from `start` on of a file of `size` bytes, holes kept.
  void copy_contents(int from, int to, std::int64_t start, std::int64_t size);
  int work_folder(bool create);
  void check_stop() const;

  // False when another program holds the lock.
  bool try_lock();
  void unlock();
  // Finishes a committed piece that a killed program left, then removes the
  // new files of pieces that were not committed.
  void recover();
  void commit();
  bool publish(std::size_t attempts);
  void write_commit_record();
  void throw_away_new_files();
  void close_work_folder();
  void sync(int fd) const;

  std::filesystem::path folder_;
  Settings settings_;
  int folder_fd_ = -1;
  int work_fd_ = -1;
  bool locked_ = false;
  bool in_work_ = false;
  std::optional<RuntimeError> recovery_failure_;
  std::vector<NewFile> new_files_;
  std::array<std::unique_ptr<OpenFile>, kMaxFiles + 1> files_;
};

}  // namespace kestrel
