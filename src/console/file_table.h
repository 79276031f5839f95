#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/file_calls.h"
#include "console/folder_lock.h"
#include "console/runtime_error.h"
#include "console/work_folder.h"

namespace kestrel {

// Numbered files in one folder, the program's folder. Every failure throws
// RuntimeError, but for the looks of `exists`, which says when a name holds
// nothing the game can open.
//
// Only regular files of the folder itself are used. A name that holds a path
// separator is refused; no link is followed; a link, a folder, a pipe, a
// device or a socket in a file's place fails at once, without being opened.
//
// Files are used in pieces of work, and only inside one. Nothing is written
// in place: what a piece writes goes to new files in the game's own work
// folder inside the program's folder (WorkFolder), which replace the old
// files, all together, only when the piece is kept. A piece that is not kept,
// or that cannot put all of its files in place, leaves every file as it was,
// unless an old file cannot be put back either: then the piece stays as it
// stands, its files refused, until a later piece settles it. One that a kill
// cuts short after it is committed is settled by the next program to start
// or the next piece to begin. Pieces of work on one folder are serialised
// between programs by the folder's lock (FolderLock).
//
// A failed look or read is never taken for a missing file or for zero bytes:
// it is the failure it is.
class FileTable {
 public:
  static constexpr int kMaxFiles = 255;

  struct Settings {
    // Asked during long reads and copies: when it says yes, the read or copy
    // ends with ProgramStop.
    std::function<bool()> stop_requested;
    // Whether new files are synced to the disk before they are committed.
    bool sync = true;
    // How long a piece waits for a lock held from another machine (where
    // the folder's file system has no flock) before it is refused.
    std::chrono::milliseconds foreign_lock_wait{5000};
  };

  // Finishes or removes what a killed program left behind, unless another
  // one is busy with its own files.
  FileTable(std::filesystem::path folder, Settings settings);
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  const std::filesystem::path& folder() const { return folder_; }

  // Begins a piece of work when no other program holds the folder's lock;
  // false when one does. It first settles what earlier pieces left; the
  // files that cannot be settled are refused with the reason.
  bool try_begin_work();
  bool in_work() const { return in_work_; }
  // Ends the piece: closes every file and, when `keep`, puts what it wrote in
  // place. When that fails the failure is thrown, and nothing of the piece is
  // kept, unless it had to be left as it stands (see above).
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
  // the end of the file. Once a read of a text file has failed, every later
  // read of it fails the same way, so that no line lands in another's place.
  std::optional<std::string> read_whole_line(int number);
  // A 4-byte little-endian single at a position counted from 1; bytes past
  // the end of the file read as zero.
  float read_float_at(int number, std::int64_t position);
  // Writing past the end grows the file with zero bytes.
  void write_float_at(int number, std::int64_t position, float value);

  // True when the name is usable and names something that is not a folder;
  // false for nothing there ("no such file", and a program folder that is
  // missing), for a folder, for a name that is not usable and for one the
  // file system refuses (ENAMETOOLONG, EILSEQ, EINVAL). A look that fails
  // for any other reason is thrown, and so is a refusal of the name.
  bool exists(std::string_view name) const;

 private:
  struct OpenFile;

  OpenFile& get(int number, FileMode mode);
  // Throws why the name, or no name of the folder, may be used now.
  void check_usable(std::string_view name, FileMode mode) const;
  std::unique_ptr<OpenFile> open_file(const std::string& name, FileMode mode);
  // A binary file's first write: its new contents start as a copy.
  void make_writable(OpenFile& file);
  // Bytes from `start` on of a file of `size` bytes, holes kept.
  void copy_contents(int from, int to, std::int64_t start, std::int64_t size);
  void check_stop() const;

  std::filesystem::path folder_;
  Settings settings_;
  int folder_fd_ = -1;
  // Why the folder did not open, when it did not.
  int folder_errno_ = 0;
  std::unique_ptr<FolderLock> lock_;
  bool in_work_ = false;
  // Why the piece under way may use no file: its lock could not be had.
  std::optional<RuntimeError> refused_;
  std::unique_ptr<WorkFolder> work_;
  std::array<std::unique_ptr<OpenFile>, kMaxFiles + 1> files_;
};

}  // namespace kestrel
