#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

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
  // The lock as a link, where flock is refused.
  bool try_link();
  // Waits for a link that cannot be told: throws once the same one has
  // stood for `foreign_wait`.
  void check_foreign(const std::string& name, std::uint64_t inode, const std::string& holder);
  // Removes a link this program made, if it is still the one it made.
  void remove_own(const char* name, std::uint64_t inode);

  int folder_;
  std::chrono::milliseconds foreign_wait_;
  bool flocked_ = false;
  // The link this program made, by its inode; 0 when it holds none.
  std::uint64_t link_inode_ = 0;
  std::uint64_t device_ = 0;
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
