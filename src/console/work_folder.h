#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/runtime_error.h"

namespace kestrel {

// The owner, group and permission bits (the special bits too) of a file that
// new contents are to replace.
struct OldFileInfo {
  unsigned mode;
  unsigned uid;
  unsigned gid;
};

// The game's own folder inside the program's folder, ".kestrel-work", where a
// piece of file work prepares what it writes, and from where its new files
// take the places of the old ones, all together or not at all.
//
// What stands in it, each name with six random letters or digits:
//   new-XXXXXX    the new contents of a file of the program's folder;
//   old-XXXXXX    a second name of an old file, kept while new contents take
//                 its place, so that it can be put back;
//   draft-XXXXXX  the list of a piece that replaces several files, being
//                 written;
//   list-XXXXXX   that list, committed: the piece is to be kept.
// Nothing else in it is the game's, and the game removes nothing of the
// player's. The folder goes as soon as it is empty.
//
// A list holds, for each new file, its name, the name it takes, the name of
// the old file's second name, and both files' inode numbers, so that after a
// kill the game can tell, file by file, whether the new contents are waiting,
// in place, or gone, and whether what stands in the target's place is the
// new file, the old one, or something put there since, which it never
// replaces or removes. It carries the length of its entries and a checksum,
// and is never longer than a few KiB.
//
// Everything here runs under the program folder's lock (FolderLock; on a
// file system mounted read-only, where nothing can change, there is none).
class WorkFolder {
 public:
  // `folder` is the program's folder, open for as long as this lives.
  WorkFolder(int folder, bool sync);
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  // Settles what earlier pieces left: each committed list is carried
  // forward, or back where forward is refused, and the files of pieces that
  // were never committed are removed. What cannot be settled is left as it
  // is, and the files it concerns are refused (see `refusal`): every file of
  // the folder when a list or the work folder cannot be read, or a list is
  // not whole and valid; the files a list names when one of them cannot be
  // looked at, when something else stands in a target's place, when the list
  // can be carried neither forward nor back (what was done stays done), and
  // when it was settled but cannot be removed yet, because the program's
  // folder cannot be synced. A list that stays keeps its files with it.
  void recover();
  // Why `name` may not be used now, if it may not.
  std::optional<RuntimeError> refusal(std::string_view name) const;

  // New, empty contents for `target`, with the old file's permissions, and
  // its owner and group where this program may give them; `old` is null for a
  // file that does not exist yet; root that cannot give the owner makes the
  // piece fail at its commit. Gives the new file's descriptor, which stays
  // the work folder's.
  int add(const std::string& target, const OldFileInfo* old);
  // The descriptor of the new contents for `target`, or -1.
  int find(std::string_view target) const;
  // The new contents for `target` are not made after all.
  void drop(std::string_view target);

  // Puts every new file in its old file's place, all together, and removes
  // what the piece no longer needs. When that cannot be done, every old file
  // is where it was, nothing of the piece is left, and the failure is thrown;
  // only when the old files cannot be put back either is the piece left as
  // it is, its files refused until a later piece settles it. Where the
  // program's folder cannot be synced once the files are settled, the list
  // stays for the next piece to settle again.
  void commit();
  // Throws away the new files of a piece that is not kept.
  void discard();
  // Closes the work folder, and removes it when it is empty.
  void close();

 private:
  struct NewFile {
    std::string target;
    std::string name;
    int fd;
  };

  // The work folder's descriptor, the folder made when there is none. Throws
  // what keeps it from being opened or made.
  int open_or_make();
  // The commit of several files: second names for the old ones, the list,
  // then the new files in place, or the old ones put back.
  void commit_several(int work);
  void sync(int fd) const;

  int folder_;
  bool sync_;
  int fd_ = -1;
  std::vector<NewFile> files_;
  // Set by `recover`: why no file may be used.
  std::optional<RuntimeError> refuse_all_;
  // Set by `recover`, and by a commit that could not be settled: why the
  // files a list names may not be used.
  std::map<std::string, RuntimeError, std::less<>> refused_;
  // Why the piece under way may not be committed, found as its files were
  // made: root could not give one to its owner.
  std::optional<RuntimeError> unfit_;
};

}  // namespace kestrel
