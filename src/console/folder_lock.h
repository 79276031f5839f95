#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrel {

// The lock on the program's folder by which programs take turns with their
// pieces of file work.
//
// It is an advisory lock (flock) on the folder. Where the file system refuses
// flock (a network file system without a lock service says ENOLCK, some say
// EOPNOTSUPP), it is a symbolic link in the folder, ".kestrel-lock", which
// names its holder: machine, boot, process namespace, process and the
// process's start. Making the link is the taking; another program finds it
// there. A link whose holder is provably gone (on this machine, in this boot
// and process namespace, and no process of its number runs, or one that
// started at another time) is taken over, under a second link,
// ".kestrel-lock-break", so that two programs never take over one lock
// together. A link that names a program that still runs here is waited for
// as long as it stands; any other (another machine's, or one that cannot be
// told) for `foreign_wait`, and then it is refused. On a file system mounted
// read-only no lock is taken: nothing there can change.
//
// A link that names this very program, and that no FolderLock of it holds, is
// its own, left by a removal that failed: it is never waited for. The program
// takes it as it stands, and removes it again at its next try and when the
// FolderLock ends. Whatever a takeover made is removed on every way out of
// it.
class FolderLock {
 public:
  // `folder` is the program's folder, open for as long as this lives.
  FolderLock(int folder, std::chrono::milliseconds foreign_wait);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock; false while another program holds it. Throws
  // RuntimeError, with the lock's name under the message, when it cannot be
  // had: held from elsewhere for longer than `foreign_wait`, or not to be
  // made.
  bool try_lock();
  void unlock();

 private:
  // A link this program made: its name, and its inode (0 when that could
  // not be seen).
  struct Own {
    const char* name;
    std::uint64_t inode;
  };

  // The lock as a link, where flock is refused.
  bool try_link();
  // Makes the link `name` with the text `mine`: its inode, or 0 when one
  // stands there already.
  std::uint64_t make(const char* name, const std::string& mine);
  // Under the break link, which only one program at a time can make, removes
  // the lock link judged gone (by its inode and text) if it is still the one
  // that was judged; false while another program breaks it.
  bool remove_gone(std::uint64_t inode, const std::string& text, const std::string& mine);
  // Takes a link of this program's as held by this FolderLock.
  void hold(Own link);
  // Waits for a link that cannot be told: throws once the same one has
  // stood for `foreign_wait`.
  void check_foreign(const std::string& name, std::uint64_t inode, const std::string& holder);
  // Removes a link this program made, if it is still the one it made and it
  // names this program. One whose look or removal fails is kept in
  // `leftovers_`, for the next try and the end.
  void remove_own(Own link);
  void remove_leftovers();

  int folder_;
  std::chrono::milliseconds foreign_wait_;
  bool flocked_ = false;
  // The lock link this program holds, by its inode; 0 when it holds none.
  std::uint64_t link_inode_ = 0;
  std::uint64_t device_ = 0;
  // This program's own links that it could not remove.
  std::vector<Own> leftovers_;
  // The link of another program that this one waits for: which, and since
  // when.
  struct Foreign {
    std::string name;
    std::uint64_t inode;
    std::string holder;
    std::chrono::steady_clock::time_point since;
  };
  std::optional<Foreign> foreign_;
};

}  // namespace kestrel
