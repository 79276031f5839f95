// A piece of file work that replaces two files, a.dat and b.dat: what a kill
// leaves of it, and what the next program makes of that, however the folder
// has fared since; a piece whose new files cannot all take their places; and
// how programs take turns where the folder's file system has no flock.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/file_table.h"
#include "console/folder_lock.h"
#include "support/failing_calls.h"
#include "support/headless.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using testing::Call;
using testing::FailingCalls;
using testing::read_file;
using testing::write_file;

const fs::path kWork = ".kestrel-work";
const std::string kOldA = "old a\r\n", kOldB = "old b\r\n", kNewA = "new a\r\n",
                  kNewB = "new b\r\n";
// The player's, beside the pair: nothing of them may go.
const std::map<std::string, std::string> kPlayers = {
    {"c.dat", "another save"},
    {"notes", "the player's notes"},
    {".kestrel-backup.tmp", "the player's"},
    {"new-AbC123", "the player's"},
    {"list-AbC123", "the player's"},
    {"commit", "the player's"},
    {"kestrel-work", "the player's"},
};

// Every name in a folder and below, with its contents ("/" for a folder, "->"
// for a symbolic link; a large file by its size alone).
std::map<std::string, std::string> contents_of(const fs::path& folder) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder);
    if (entry.is_symlink()) {
      found[name] = "->";
    } else if (entry.is_directory()) {
      found[name] = "/";
    } else if (entry.file_size() > (1u << 20)) {
      found[name] = std::to_string(entry.file_size()) + " bytes";
    } else {
      found[name] = read_file(entry.path());
    }
  }
  return found;
}

// The old pair, and the player's files beside it.
void put_old_pair(const fs::path& folder) {
  for (const auto& [name, bytes] : kPlayers) write_file(folder / name, bytes);
  write_file(folder / "a.dat", kOldA);
  write_file(folder / "b.dat", kOldB);
}

std::map<std::string, std::string> folder_with(const std::string& a, const std::string& b) {
  std::map<std::string, std::string> expected = kPlayers;
  expected["a.dat"] = a;
  expected["b.dat"] = b;
  return expected;
}

// Runs `body` in another process, as the user `uid` (in the group `uid` and
// the further groups `groups`) unless that is 0, and gives its exit status:
// the code `body` gives, 1 when it throws, 137 when it is ended as if
// killed.
int in_child(const std::function<int()>& body, uid_t uid = 0, std::vector<gid_t> groups = {}) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (uid != 0 && (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(uid) != 0 ||
                     ::setuid(uid) != 0)) {
      ::_exit(2);
    }
    try {
      ::_exit(body());
    } catch (...) {
      ::_exit(1);
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a piece that replaces a.dat and b.dat in another process, which ends
// as if killed as it begins its `nth` rename (0: it runs to its end): rename
// 1 commits its list, 2 and 3 put the new files in place. Gives the exit
// status.
int run_piece_killed_at_rename(const fs::path& folder, int nth, bool without_flock = false) {
  return in_child([&] {
    FailingCalls calls;
    if (nth > 0) calls.end_process(Call::Rename, "*", nth);
    if (without_flock) calls.fail(Call::Lock, folder.filename(), ENOLCK, 1, 0);
    FileTable files(folder, {.stop_requested = {}, .sync = false});
    files.try_begin_work();
    files.open("a.dat", FileMode::Output, 1);
    files.write_line(1, "new a");
    files.open("b.dat", FileMode::Output, 2);
    files.write_line(2, "new b");
    files.end_work(true);
    return 0;
  });
}

// What fails, in the program's folder given.
using Faults = std::function<void(FailingCalls&, const fs::path&)>;

// Every such call fails, from the first on.
Faults failing(Call call, const char* name, int error) {
  return [=](FailingCalls& f, const fs::path&) { f.fail(call, name, error, 1, 0); };
}

// Every such call on the program's folder itself fails.
Faults failing_on_the_folder(Call call, int error) {
  return [=](FailingCalls& f, const fs::path& folder) {
    f.fail(call, folder.filename(), error, 1, 0);
  };
}

// Both.
Faults both(Faults first, Faults second) {
  return [=](FailingCalls& f, const fs::path& folder) {
    first(f, folder);
    second(f, folder);
  };
}

fs::path the_one(const fs::path& folder, const std::string& prefix) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(prefix)) return entry.path();
  }
  throw std::runtime_error("no " + prefix + " in " + folder.string());
}

// What a program that opens a.dat, b.dat and c.dat gets: each one's error
// (number and detail), or "" when it opens.
std::vector<std::string> opens(FileTable& files) {
  std::vector<std::string> got;
  EXPECT_TRUE(files.try_begin_work());
  int number = 1;
  for (const char* name : {"a.dat", "b.dat", "c.dat"}) {
    try {
      files.open(name, FileMode::Input, number++);
      got.emplace_back();
    } catch (const RuntimeError& error) {
      got.push_back(std::to_string(error.number) + " " + error.detail);
    }
  }
  files.end_work(false);
  return got;
}

// Each error up to the random part of the name it gives.
void without_random_parts(std::vector<std::string>& errors) {
  for (std::string& error : errors) {
    const auto random = error.rfind('-');
    if (random != std::string::npos && error.size() == random + 7) error.resize(random + 1);
  }
}

std::vector<std::string> all_open() {
  return {"", "", ""};
}

// The next program settles what a killed piece left: forward when the new
// files can all take their places, back when one is refused and the old ones
// can be put back, and neither when it cannot tell what is there or can do
// neither; then it leaves everything as it is and refuses the files
// concerned, and a later program, once the fault is gone, settles it. A list
// that cannot go yet stays with everything it names, its files refused.
TEST(Recovery, EachStateOfAKilledPieceIsCarriedForwardOrBackOrRefusedWithTheReason) {
  enum Outcome {
    Forward,
    Back,
    Refused,
    // Carried forward, but the list stays with the old files' second names,
    // and its files are refused until it can go.
    ForwardListStays,
  };
  struct Case {
    const char* what;
    int killed_at_rename;
    // What happened to the folder since (the program folder, its work folder).
    std::function<void(const fs::path&, const fs::path&)> since;
    // What fails while the next program looks.
    Faults faults;
    Outcome outcome;
    // When refused: the errors of opening a.dat, b.dat and c.dat (the detail
    // up to the list's or file's random part).
    std::vector<std::string> refusals;
    // What a program finds once the fault is gone.
    Outcome later;
    // Another program is busy with its files as the next one starts, so that
    // the next one settles it only as its first piece of work begins.
    bool busy = false;
    // The folder's file system has no flock, for the killed program, the
    // busy one and the next.
    bool without_flock = false;
    // The next program syncs what it writes.
    bool sync = false;
  };
  const auto none = [](const fs::path&, const fs::path&) {};
  const auto no_faults = [](FailingCalls&, const fs::path&) {};
  const auto every_file = [](const std::string& error) {
    return std::vector<std::string>{error, error, error};
  };
  const auto the_pair = [](const std::string& error) {
    return std::vector<std::string>{error, error, ""};
  };
  const std::string cannot_finish = "70 cannot finish .kestrel-work/list-";
  // A file of the player's moved over the first target, as `mv` does.
  const auto players_file_moved_in = [](const fs::path& folder, const fs::path&) {
    write_file(folder / "mine", "the player's own");
    fs::rename(folder / "mine", folder / "a.dat");
  };
  const Case cases[] = {
      {"killed as its list is committed", 1, none, no_faults, Back, {}, Back},
      {"killed after its commit, before the new files took their places",
       2,
       none,
       no_faults,
       Forward,
       {},
       Forward},
      {"killed between the two new files", 3, none, no_faults, Forward, {}, Forward},
      {"killed between the two new files, another program busy",
       3,
       none,
       no_faults,
       Forward,
       {},
       Forward,
       true},
      {"killed as its list is committed, another program busy",
       1,
       none,
       no_faults,
       Back,
       {},
       Back,
       true},
      {.what = "killed between the two new files, without flock: its lock is taken over",
       .killed_at_rename = 3,
       .since = none,
       .faults = no_faults,
       .outcome = Forward,
       .refusals = {},
       .later = Forward,
       .without_flock = true},
      {.what = "killed between the two new files, another program busy, without flock",
       .killed_at_rename = 3,
       .since = none,
       .faults = no_faults,
       .outcome = Forward,
       .refusals = {},
       .later = Forward,
       .busy = true,
       .without_flock = true},
      {"killed between the two, the second place refused",
       3,
       none,
       failing(Call::Rename, "b.dat", EPERM),
       Back,
       {},
       Back},
      {"killed after its commit, the first place refused",
       2,
       none,
       failing(Call::Rename, "a.dat", EPERM),
       Back,
       {},
       Back},
      {"killed between the two, a folder now in the second one's place", 3,
       [](const fs::path& folder, const fs::path&) {
         fs::remove(folder / "b.dat");
         fs::create_directory(folder / "b.dat");
       },
       no_faults, Refused, the_pair("75 in the way: b.dat"), Refused},
      {"killed after its commit, a file of the player's moved into the first one's place", 2,
       players_file_moved_in, no_faults, Refused, the_pair("75 in the way: a.dat"), Refused},
      {"killed between the two, the player's file moved into the first one's place", 3,
       players_file_moved_in, no_faults, Refused, the_pair("75 in the way: a.dat"), Refused},
      {"killed between the two, the second place refused and the first's old file gone", 3,
       [](const fs::path&, const fs::path& work) {
         for (const auto& entry : fs::directory_iterator(work)) {
           const std::string name = entry.path().filename();
           if (name.starts_with("old-") && read_file(entry.path()) == kOldA)
             fs::remove(entry.path());
         }
       },
       failing(Call::Rename, "b.dat", EPERM), Refused, the_pair(cannot_finish), Forward},
      {.what = "killed between the two, the program's folder cannot be synced",
       .killed_at_rename = 3,
       .since = none,
       .faults = failing_on_the_folder(Call::Sync, EIO),
       .outcome = ForwardListStays,
       .refusals = {"57 cannot finish .kestrel-work/list-", "57 cannot finish .kestrel-work/list-",
                    ""},
       .later = Forward,
       .sync = true},
      {"the list cannot be opened", 3, none, failing(Call::Open, "list-*", EIO), Refused,
       every_file("57 cannot read .kestrel-work/list-"), Forward},
      {"the list belongs to someone else", 2, none, failing(Call::Open, "list-*", EACCES), Refused,
       every_file("70 cannot read .kestrel-work/list-"), Forward},
      {"a read of the list fails", 3, none, failing(Call::Read, "list-*", EIO), Refused,
       every_file("57 cannot read .kestrel-work/list-"), Forward},
      {"the work folder cannot be opened", 3, none, failing(Call::Open, ".kestrel-work", EACCES),
       Refused, every_file("70 cannot open .kestrel-work"), Forward},
      {"a waiting new file cannot be looked at", 3, none, failing(Call::Look, "new-*", EIO),
       Refused, the_pair("57 cannot look at .kestrel-work/new-"), Forward},
      {"a target cannot be looked at", 2, none, failing(Call::Look, "b.dat", EIO), Refused,
       the_pair("57 cannot look at b.dat"), Forward},
      {"the list cut in the middle of its second entry", 3,
       [](const fs::path&, const fs::path& work) {
         const fs::path list = the_one(work, "list-");
         fs::resize_file(list, read_file(list).find("b.dat") + 2);
       },
       no_faults, Refused, every_file("75 damaged list .kestrel-work/list-"), Refused},
      {"the list's targets changed by hand", 2,
       [](const fs::path&, const fs::path& work) {
         const fs::path list = the_one(work, "list-");
         std::string bytes = read_file(list);
         bytes.replace(bytes.find("a.dat"), 5, "notes");
         write_file(list, bytes);
       },
       no_faults, Refused, every_file("75 damaged list .kestrel-work/list-"), Refused},
      {"the list grown to 8 GiB", 3,
       [](const fs::path&, const fs::path& work) {
         fs::resize_file(the_one(work, "list-"), std::uintmax_t{8} << 30);
       },
       no_faults, Refused, every_file("75 damaged list .kestrel-work/list-"), Refused},
      {"a list of an earlier version, which carries no check", 0,
       [](const fs::path&, const fs::path& work) {
         fs::create_directory(work);
         write_file(work / "new-AAAAAA", kNewA);
         write_file(work / "commit", std::string("new-AAAAAA\0notes\0new-BBBBBB\0kest", 32));
       },
       no_faults, Refused, every_file("75 unchecked list .kestrel-work/commit"), Refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder folder;
    put_old_pair(folder.path());
    if (c.killed_at_rename > 0) {
      ASSERT_EQ(run_piece_killed_at_rename(folder.path(), c.killed_at_rename, c.without_flock),
                137);
    }
    c.since(folder.path(), folder.path() / kWork);
    const auto left = contents_of(folder.path());

    std::vector<std::string> refusals;
    {
      FailingCalls faults;
      c.faults(faults, folder.path());
      if (c.without_flock) faults.fail(Call::Lock, folder.path().filename(), ENOLCK, 1, 0);
      // The other program's lock on the folder.
      const int other = c.busy ? ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY) : -1;
      std::optional<FolderLock> others_lock;
      if (c.busy) {
        ASSERT_TRUE(others_lock.emplace(other, std::chrono::milliseconds(0)).try_lock());
      }
      FileTable next(folder.path(), {.stop_requested = {}, .sync = c.sync});
      if (c.busy) {
        EXPECT_EQ(contents_of(folder.path()), left);
        EXPECT_FALSE(next.try_begin_work());
        others_lock.reset();
        ::close(other);
      }
      refusals = opens(next);
    }
    without_random_parts(refusals);
    const auto expect = [&](Outcome outcome, const std::vector<std::string>& errors) {
      switch (outcome) {
        case Refused:
          EXPECT_EQ(refusals, errors);
          // Nothing was changed, nothing removed.
          EXPECT_EQ(contents_of(folder.path()), left);
          return;
        case ForwardListStays: {
          EXPECT_EQ(refusals, errors);
          // The new pair in place; in the work folder the list and the old
          // files' second names, the only way back.
          auto expected = folder_with(kNewA, kNewB);
          for (const auto& [name, bytes] : left) {
            if (name.starts_with(".kestrel-work") && !name.starts_with(".kestrel-work/new-")) {
              expected[name] = bytes;
            }
          }
          EXPECT_EQ(contents_of(folder.path()), expected);
          return;
        }
        case Forward:
        case Back:
          EXPECT_EQ(contents_of(folder.path()),
                    outcome == Forward ? folder_with(kNewA, kNewB) : folder_with(kOldA, kOldB));
          EXPECT_EQ(refusals, all_open());
          return;
      }
    };
    expect(c.outcome, c.refusals);
    if (c.outcome == Forward || c.outcome == Back) continue;
    SCOPED_TRACE("once the fault is gone");
    FileTable later(folder.path(), {.stop_requested = {}, .sync = c.sync});
    refusals = opens(later);
    without_random_parts(refusals);
    expect(c.later, c.refusals);
  }
}

// A piece whose new files are in place but whose folder cannot be synced
// keeps its list, so that the next program settles it again rather than
// trust names that may not be on the disk.
TEST(Recovery, AListStaysUntilTheProgramsFolderIsSynced) {
  testing::TempFolder folder;
  put_old_pair(folder.path());
  {
    FailingCalls faults;
    faults.fail(Call::Sync, folder.path().filename(), EIO, 1, 0);
    FileTable files(folder.path(), {.stop_requested = {}, .sync = true});
    ASSERT_TRUE(files.try_begin_work());
    files.open("a.dat", FileMode::Output, 1);
    files.write_line(1, "new a");
    files.open("b.dat", FileMode::Output, 2);
    files.write_line(2, "new b");
    files.end_work(true);
  }
  EXPECT_EQ(read_file(folder.path() / "a.dat"), kNewA);
  EXPECT_EQ(read_file(folder.path() / "b.dat"), kNewB);
  EXPECT_NO_THROW(the_one(folder.path() / kWork, "list-"));
  FileTable next(folder.path(), {.stop_requested = {}, .sync = true});
  EXPECT_EQ(contents_of(folder.path()), folder_with(kNewA, kNewB));
}

// Root, playing in a player's folder, is killed after its commit: the list,
// like the work folder and the new files, is the folder owner's, so the
// player's next start finishes the piece.
TEST(Recovery, WhatRootLeftInAPlayersFolderIsFinishedByThePlayer) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can be another user";
  constexpr uid_t kPlayer = 65534;
  testing::TempFolder folder;
  for (const auto& [name, bytes] : {std::pair{"a.dat", kOldA}, std::pair{"b.dat", kOldB}}) {
    write_file(folder.path() / name, bytes);
    ASSERT_EQ(::chown((folder.path() / name).c_str(), kPlayer, kPlayer), 0);
    fs::permissions(folder.path() / name, fs::perms(0600));
  }
  ASSERT_EQ(::chown(folder.path().c_str(), kPlayer, kPlayer), 0);
  fs::permissions(folder.path(), fs::perms(0755));
  ASSERT_EQ(run_piece_killed_at_rename(folder.path(), 3), 137);
  struct stat list {};
  ASSERT_EQ(::stat(the_one(folder.path() / kWork, "list-").c_str(), &list), 0);
  EXPECT_EQ(list.st_uid, kPlayer);

  const int status = in_child(
      [&] {
        FileTable files(folder.path(), {.stop_requested = {}, .sync = false});
        // a.dat and b.dat open (c.dat is not there).
        const auto got = opens(files);
        return got[0].empty() && got[1].empty() ? 0 : 1;
      },
      kPlayer);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file(folder.path() / "a.dat"), kNewA);
  EXPECT_EQ(read_file(folder.path() / "b.dat"), kNewB);
  EXPECT_FALSE(fs::exists(folder.path() / kWork));
}

// A piece whose new files cannot all take their places is not kept: every old
// file is where it was (a file that was new to the folder is gone again) and
// nothing of the piece is left, whichever place was refused. When the
// program's folder cannot be synced after that, the list stays, but the new
// files go first, so that the next program can only carry it back. Only when
// an old file cannot be put back either does the piece stay, its files
// refused with the reason, until a later piece can settle it; other files are
// used as ever. Root that cannot give what it makes to the owner of what it
// replaces fails before its commit.
TEST(Recovery, APieceThatCannotPutItsFilesInPlaceLeavesTheOldOnes) {
  enum Left {
    OldPair,
    // The old pair, with the list and the second names in the work folder.
    OldPairListStays,
    Stuck,
  };
  struct Case {
    const char* what;
    Faults faults;
    int error;
    Left left = OldPair;
    bool sync = false;
    // a.dat is not there before the piece.
    bool a_is_new = false;
    bool only_as_root = false;
  };
  const Case cases[] = {
      {"the first place refused", failing(Call::Rename, "a.dat", EPERM), 70},
      {"the second place refused", failing(Call::Rename, "b.dat", EBUSY), 75},
      {.what = "the second place refused, the first file new to the folder",
       .faults = failing(Call::Rename, "b.dat", EPERM),
       .error = 70,
       .a_is_new = true},
      {"an old file that cannot be given a second name", failing(Call::Link, "b.dat", EXDEV), 75},
      {.what = "the work folder not synced once the list is in it",
       .faults = failing(Call::Sync, ".kestrel-work", EIO),
       .error = 57,
       .sync = true},
      {.what = "the first place refused, and the program's folder cannot be synced",
       .faults =
           both(failing(Call::Rename, "a.dat", EPERM), failing_on_the_folder(Call::Sync, EIO)),
       .error = 70,
       .left = OldPairListStays,
       .sync = true},
      {.what = "the second place refused, and the first old file refused its place back",
       .faults = both(failing(Call::Rename, "b.dat", EPERM), failing(Call::Rename, "old-*", EPERM)),
       .error = 70,
       .left = Stuck},
      {.what = "root cannot give a new file its old file's owner",
       .faults = failing(Call::Chown, "new-*", EPERM),
       .error = 70,
       .only_as_root = true},
      {.what = "root cannot give the list the work folder's owner",
       .faults = failing(Call::Chown, "draft-*", EIO),
       .error = 57,
       .only_as_root = true},
      {.what = "root cannot give the work folder the program folder's owner",
       .faults = failing(Call::Chown, ".kestrel-work", EPERM),
       .error = 70,
       .only_as_root = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.only_as_root && ::geteuid() != 0) continue;
    testing::TempFolder folder;
    put_old_pair(folder.path());
    if (c.a_is_new) fs::remove(folder.path() / "a.dat");
    const auto before = contents_of(folder.path());
    FileTable files(folder.path(), {.stop_requested = {}, .sync = c.sync});
    std::optional<RuntimeError> failure;
    {
      FailingCalls faults;
      c.faults(faults, folder.path());
      ASSERT_TRUE(files.try_begin_work());
      try {
        files.open("a.dat", FileMode::Output, 1);
        files.write_line(1, "new a");
        files.open("b.dat", FileMode::Output, 2);
        files.write_line(2, "new b");
        files.end_work(true);
      } catch (const RuntimeError& error) {
        failure = error;
        if (files.in_work()) files.end_work(false);
      }
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->number, c.error);
    const std::vector<std::string> a_new_opens = {"53 ", "", ""};
    const auto& opened = c.a_is_new ? a_new_opens : all_open();
    switch (c.left) {
      case OldPair:
        EXPECT_EQ(failure->detail, "");
        EXPECT_EQ(contents_of(folder.path()), before);
        EXPECT_EQ(opens(files), opened);
        continue;
      case OldPairListStays: {
        std::vector<std::string> work;
        for (const auto& entry : fs::directory_iterator(folder.path() / kWork)) {
          work.push_back(entry.path().filename().string().substr(0, 4));
        }
        std::sort(work.begin(), work.end());
        EXPECT_EQ(work, (std::vector<std::string>{"list", "old-", "old-"}));
        // The next piece carries it back: the save that failed never shows
        // up later.
        EXPECT_EQ(opens(files), opened);
        EXPECT_EQ(contents_of(folder.path()), before);
        continue;
      }
      case Stuck:
        break;
    }
    EXPECT_TRUE(failure->detail.starts_with("cannot finish .kestrel-work/list-"))
        << failure->detail;
    // The first new file stays in place until the piece is settled, and the
    // pair is refused meanwhile, in this program as in the next.
    EXPECT_EQ(read_file(folder.path() / "a.dat"), kNewA);
    {
      FailingCalls faults;
      c.faults(faults, folder.path());
      for (FileTable* table : {&files, static_cast<FileTable*>(nullptr)}) {
        std::optional<FileTable> next;
        if (table == nullptr) table = &next.emplace(folder.path(), FileTable::Settings{});
        const auto got = opens(*table);
        ASSERT_EQ(got.size(), 3u);
        EXPECT_TRUE(got[0].starts_with("70 cannot finish")) << got[0];
        EXPECT_TRUE(got[1].starts_with("70 cannot finish")) << got[1];
        EXPECT_EQ(got[2], "");
      }
    }
    // Once the places are free, the next piece carries it forward.
    EXPECT_EQ(opens(files), all_open());
    EXPECT_EQ(contents_of(folder.path()), folder_with(kNewA, kNewB));
  }
}

// The work folder is private, but shared with the program folder's group
// where that folder is shared with it: group-writable, or setgid.
TEST(NewFiles, TheWorkFolderIsPrivateUnlessTheFolderIsSharedWithAGroup) {
  struct Case {
    mode_t folder, work;
  };
  for (const Case c : {Case{0755, 0700}, Case{0700, 0700}, Case{0775, 0770}, Case{02755, 02750},
                       Case{02770, 02770}}) {
    SCOPED_TRACE(::testing::Message() << std::oct << c.folder);
    testing::TempFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), c.folder), 0);
    FileTable files(folder.path(), {.stop_requested = {}, .sync = false});
    ASSERT_TRUE(files.try_begin_work());
    files.open("f.dat", FileMode::Output, 1);
    struct stat work {};
    ASSERT_EQ(::stat((folder.path() / kWork).c_str(), &work), 0);
    EXPECT_EQ(work.st_mode & 07777, c.work);
    files.end_work(false);
  }
}

// New contents keep the old file's permission bits, setgid and sticky too,
// but never setuid; and a file whose group the new one cannot keep loses its
// group's permissions rather than give them to another group.
TEST(NewFiles, NeverWidenTheGroupAndKeepTheSpecialBits) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can be other users";
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kStaff = 50, kGames = 60;
  struct Case {
    const char* what;
    bool as_nobody;  // in staff but not in games; else root
    mode_t mode;     // of the old file, which is nobody's, of the group games
    mode_t expected;
    gid_t expected_group;
  };
  const Case cases[] = {
      {"setgid kept", false, 02664, 02664, kGames},
      {"sticky kept", false, 01644, 01644, kGames},
      {"setuid never given", false, 04755, 0755, kGames},
      {"a group that cannot be kept loses its permissions", true, 0640, 0600, kStaff},
      {"and its setgid bit", true, 02660, 0600, kStaff},
  };
  for (const FileMode mode : {FileMode::Output, FileMode::Binary}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) +
                   (mode == FileMode::Output ? ", a text file" : ", a binary file"));
      testing::TempFolder folder;
      // A folder shared with staff, whose new files are staff's.
      ASSERT_EQ(::chown(folder.path().c_str(), kNobody, kStaff), 0);
      fs::permissions(folder.path(), fs::perms(02775));
      const fs::path file = folder.path() / "f.dat";
      write_file(file, "old contents");
      ASSERT_EQ(::chown(file.c_str(), kNobody, kGames), 0);
      ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);

      const int status = in_child(
          [&] {
            FileTable files(folder.path(), {.stop_requested = {}, .sync = false});
            files.try_begin_work();
            files.open("f.dat", mode, 1);
            if (mode == FileMode::Output) {
              files.write_line(1, "new");
            } else {
              files.write_float_at(1, 1, 1.0f);
            }
            files.end_work(true);
            return 0;
          },
          c.as_nobody ? kNobody : 0, {kStaff});
      ASSERT_EQ(status, 0);
      struct stat after {};
      ASSERT_EQ(::stat(file.c_str(), &after), 0);
      EXPECT_EQ(read_file(file), mode == FileMode::Output
                                     ? std::string("new\r\n")
                                     : std::string("\0\0\x80\x3f", 4) + "contents");
      EXPECT_EQ(after.st_mode & 07777, c.expected);
      EXPECT_EQ(after.st_gid, c.expected_group);
    }
  }
}

// Where flock is refused, the lock is a link that names its holder: taken
// when nothing stands there, waited for while its holder runs here, taken
// over when its holder here is provably gone, and, when it cannot be told
// (another machine's, a file of the player's, a link cut short, a takeover
// that was itself cut short), waited for and then refused, left as it stands.
// A link of this program's own that one failed call left is never waited for,
// and goes at the next piece or when the program ends.
TEST(TakingTurns, WithoutFlockALinkNamesTheHolder) {
  enum Outcome { Taken, Busy, Refused };
  // A lock held in this process, or in another that holds it until this
  // ends.
  struct Held {
    std::optional<FolderLock> lock;
    int fd = -1;
    pid_t child = -1;
    int hold_on = -1;  // closed to let the child go
    ~Held() {
      lock.reset();
      if (fd >= 0) ::close(fd);
      if (child > 0) {
        ::close(hold_on);
        ::waitpid(child, nullptr, 0);
      }
    }
  };
  const auto hold = [](const fs::path& folder, Held& held) {
    held.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    held.lock.emplace(held.fd, std::chrono::milliseconds(0));
    return held.lock->try_lock();
  };
  const auto hold_in_another_program = [&](const fs::path& folder, Held& held) {
    int ready[2], hold_on[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(hold_on, O_CLOEXEC), 0);
    held.child = ::fork();
    if (held.child == 0) {
      ::close(hold_on[1]);
      const char taken = hold(folder, held) ? 'y' : 'n';
      if (::write(ready[1], &taken, 1) != 1) ::_exit(1);
      char none;
      while (::read(hold_on[0], &none, 1) < 0 && errno == EINTR) {
      }
      held.lock.reset();
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold_on[0]);
    held.hold_on = hold_on[1];
    char taken = 'n';
    EXPECT_EQ(::read(ready[0], &taken, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(taken, 'y');
  };
  const fs::path kLock = ".kestrel-lock", kBreak = ".kestrel-lock-break";
  // The link of a program of this machine that has ended without letting go
  // (flock fails in it as in this process).
  const auto left_by_a_program_gone = [&](const fs::path& folder) {
    ASSERT_EQ(in_child([&] {
                Held held;
                if (!hold(folder, held)) return 1;
                ::_exit(0);
              }),
              0);
  };
  // The link as it stands, with one line of its text changed.
  const auto changed = [](const fs::path& link, const std::string& key, const std::string& value) {
    std::string text = fs::read_symlink(link);
    const auto at = text.find("\n" + key + "=") + key.size() + 2;
    text.replace(at, text.find('\n', at) - at, value);
    fs::remove(link);
    fs::create_symlink(text, link);
  };
  const auto nothing = [](const fs::path&, Held&) {};
  const auto gone = [&](const fs::path& folder, Held&) { left_by_a_program_gone(folder); };
  // The `nth` call of `call` on `name` fails with EIO.
  const auto failing = [](Call call, const char* name, int nth = 1) {
    return [=](FailingCalls& calls) { calls.fail(call, name, EIO, nth); };
  };
  struct Case {
    const char* what;
    std::function<void(const fs::path&, Held&)> set_up;
    Outcome outcome;
    std::string refusal = {};
    // How long a link that cannot be told is waited for.
    std::chrono::milliseconds wait{0};
    // The calls of this program that fail, besides flock.
    std::function<void(FailingCalls&)> faults = {};
    // A link of this program's that stays after the piece, until it ends.
    std::string left_until_the_end = {};
  };
  const Case cases[] = {
      {"nothing there", nothing, Taken},
      {"held by a program that runs here", hold_in_another_program, Busy},
      {"held by another lock of this program",
       [&](const fs::path& folder, Held& held) { ASSERT_TRUE(hold(folder, held)); }, Busy},
      {"left by a program here that is gone", gone, Taken},
      {"left by a program whose number another program here now has",
       [&](const fs::path& folder, Held& held) {
         ASSERT_TRUE(hold(folder, held));
         const std::string text = fs::read_symlink(folder / kLock);
         held.lock.reset();
         fs::create_symlink(text, folder / kLock);
         changed(folder / kLock, "start", "1");
       },
       Taken},
      {"held from another machine",
       [&](const fs::path& folder, Held&) {
         left_by_a_program_gone(folder);
         changed(folder / kLock, "host", "elsewhere");
       },
       Refused, "lock held: .kestrel-lock"},
      {"held from another machine, waited for and then refused",
       [&](const fs::path& folder, Held&) {
         left_by_a_program_gone(folder);
         changed(folder / kLock, "boot", "another boot");
       },
       Refused, "lock held: .kestrel-lock", std::chrono::milliseconds(200)},
      {"a file of the player's in its place",
       [&](const fs::path& folder, Held&) { write_file(folder / kLock, "the player's"); }, Refused,
       "lock held: .kestrel-lock"},
      {"a link that is cut short",
       [&](const fs::path& folder, Held&) {
         left_by_a_program_gone(folder);
         const std::string text = fs::read_symlink(folder / kLock);
         fs::remove(folder / kLock);
         fs::create_symlink(text.substr(0, text.size() - 3), folder / kLock);
       },
       Refused, "lock held: .kestrel-lock"},
      {"a takeover cut short: a gone program's lock, and its break",
       [&](const fs::path& folder, Held&) {
         left_by_a_program_gone(folder);
         fs::create_symlink(fs::read_symlink(folder / kLock), folder / kBreak);
       },
       Refused, "lock held: .kestrel-lock-break"},
      {.what = "its own, left at the start by a release that failed",
       .set_up = nothing,
       .outcome = Taken,
       .faults = failing(Call::Unlink, ".kestrel-lock")},
      {.what = "its own, whose look failed as it was made",
       .set_up = nothing,
       .outcome = Taken,
       .faults = failing(Call::Look, ".kestrel-lock")},
      {.what = "its own, whose look failed as it was released",
       .set_up = nothing,
       .outcome = Taken,
       .faults = failing(Call::Look, ".kestrel-lock", 2)},
      {.what = "its own, left at the end of the piece by a release that failed",
       .set_up = nothing,
       .outcome = Taken,
       .faults = failing(Call::Unlink, ".kestrel-lock", 2),
       .left_until_the_end = ".kestrel-lock"},
      {.what = "a gone program's, whose second look during the takeover failed",
       .set_up = gone,
       .outcome = Taken,
       .faults = failing(Call::Look, ".kestrel-lock", 2)},
      {.what = "a gone program's, whose takeover could not remove its break",
       .set_up = gone,
       .outcome = Taken,
       .faults = failing(Call::Unlink, ".kestrel-lock-break")},
      {.what = "a gone program's, whose takeover could not remove it",
       .set_up = gone,
       .outcome = Taken,
       .faults = failing(Call::Unlink, ".kestrel-lock")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder folder;
    FailingCalls calls;
    calls.fail(Call::Lock, folder.path().filename(), ENOLCK, 1, 0);
    Held held;
    c.set_up(folder.path(), held);
    const auto before = contents_of(folder.path());
    if (c.faults) c.faults(calls);
    std::optional<FileTable> files;
    files.emplace(
        folder.path(),
        FileTable::Settings{.stop_requested = {}, .sync = false, .foreign_lock_wait = c.wait});
    if (c.outcome == Busy) {
      EXPECT_FALSE(files->try_begin_work());
      EXPECT_EQ(contents_of(folder.path()), before);
      continue;
    }
    if (c.wait.count() > 0) {
      EXPECT_FALSE(files->try_begin_work());
      std::this_thread::sleep_for(c.wait + std::chrono::milliseconds(50));
    }
    if (!files->try_begin_work()) {
      ADD_FAILURE() << "waits";
      continue;
    }
    std::string error;
    try {
      files->open("f.dat", FileMode::Output, 1);
      files->write_line(1, "written");
      files->end_work(true);
    } catch (const RuntimeError& e) {
      error = std::to_string(e.number) + " " + e.detail;
      files->end_work(false);
    }
    if (c.outcome == Taken) {
      EXPECT_EQ(error, "");
      // Let go at the end of the piece, or at the program's end: nothing but
      // the file is left.
      const std::map<std::string, std::string> expected{{"f.dat", "written\r\n"}};
      if (!c.left_until_the_end.empty()) {
        auto meanwhile = expected;
        meanwhile[c.left_until_the_end] = "->";
        EXPECT_EQ(contents_of(folder.path()), meanwhile);
      }
      files.reset();
      EXPECT_EQ(contents_of(folder.path()), expected);
    } else {
      EXPECT_EQ(error, "75 " + c.refusal);
      EXPECT_EQ(contents_of(folder.path()), before);
    }
  }
}

}  // namespace
}  // namespace kestrel
