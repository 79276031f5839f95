// A piece of file work that replaces two files, a.dat and b.dat: what a kill
// leaves of it, and what the next program makes of that, however the folder
// has fared since; and a piece whose new files cannot all take their places.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/file_table.h"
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

// Every name in a folder and below, with its contents ("/" for a folder; a
// large file by its size alone).
std::map<std::string, std::string> contents_of(const fs::path& folder) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder);
    if (entry.is_directory()) {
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
int run_piece_killed_at_rename(const fs::path& folder, int nth) {
  return in_child([&] {
    FailingCalls calls;
    if (nth > 0) calls.end_process(Call::Rename, "*", nth);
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

// Every such call fails, from the first on.
std::function<void(FailingCalls&)> failing(Call call, const char* name, int error) {
  return [=](FailingCalls& f) { f.fail(call, name, error, 1, 0); };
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
// concerned, and a later program, once the fault is gone, settles it.
TEST(Recovery, EachStateOfAKilledPieceIsCarriedForwardOrBackOrRefusedWithTheReason) {
  enum Outcome { Forward, Back, Refused };
  struct Case {
    const char* what;
    int killed_at_rename;
    // What happened to the folder since (the program folder, its work folder).
    std::function<void(const fs::path&, const fs::path&)> since;
    // What fails while the next program looks.
    std::function<void(FailingCalls&)> faults;
    Outcome outcome;
    // When refused: the errors of opening a.dat, b.dat and c.dat (the detail
    // up to the list's or file's random part).
    std::vector<std::string> refusals;
    // What a program finds once the fault is gone.
    Outcome later;
    // Another program is busy with its files as the next one starts, so that
    // the next one settles it only as its first piece of work begins.
    bool busy = false;
  };
  const auto none = [](const fs::path&, const fs::path&) {};
  const auto no_faults = [](FailingCalls&) {};
  const auto every_file = [](const std::string& error) {
    return std::vector<std::string>{error, error, error};
  };
  const std::string cannot_finish = "70 cannot finish .kestrel-work/list-";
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
      {"killed between the two, a folder now in the second one's place",
       3,
       [](const fs::path& folder, const fs::path&) {
         fs::remove(folder / "b.dat");
         fs::create_directory(folder / "b.dat");
       },
       no_faults,
       Back,
       {},
       Back},
      {"killed between the two, the second place refused and the first's old file gone",
       3,
       [](const fs::path&, const fs::path& work) {
         for (const auto& entry : fs::directory_iterator(work)) {
           const std::string name = entry.path().filename();
           if (name.starts_with("old-") && read_file(entry.path()) == kOldA)
             fs::remove(entry.path());
         }
       },
       failing(Call::Rename, "b.dat", EPERM),
       Refused,
       {cannot_finish, cannot_finish, ""},
       Forward},
      {"the list cannot be opened", 3, none, failing(Call::Open, "list-*", EIO), Refused,
       every_file("57 cannot read .kestrel-work/list-"), Forward},
      {"the list belongs to someone else", 2, none, failing(Call::Open, "list-*", EACCES), Refused,
       every_file("70 cannot read .kestrel-work/list-"), Forward},
      {"a read of the list fails", 3, none, failing(Call::Read, "list-*", EIO), Refused,
       every_file("57 cannot read .kestrel-work/list-"), Forward},
      {"the work folder cannot be opened", 3, none, failing(Call::Open, ".kestrel-work", EACCES),
       Refused, every_file("70 cannot open .kestrel-work"), Forward},
      {"a waiting new file cannot be looked at",
       3,
       none,
       failing(Call::Look, "new-*", EIO),
       Refused,
       {"57 cannot look at .kestrel-work/new-", "57 cannot look at .kestrel-work/new-", ""},
       Forward},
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
      ASSERT_EQ(run_piece_killed_at_rename(folder.path(), c.killed_at_rename), 137);
    }
    c.since(folder.path(), folder.path() / kWork);
    const auto left = contents_of(folder.path());

    std::vector<std::string> refusals;
    {
      FailingCalls faults;
      c.faults(faults);
      // The other program's lock on the folder.
      const int other = c.busy ? ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY) : -1;
      if (c.busy) {
        ASSERT_EQ(::flock(other, LOCK_EX), 0);
      }
      FileTable next(folder.path(), {.stop_requested = {}, .sync = false});
      if (c.busy) {
        EXPECT_EQ(contents_of(folder.path()), left);
        EXPECT_FALSE(next.try_begin_work());
        ::close(other);
      }
      refusals = opens(next);
    }
    without_random_parts(refusals);
    const auto expect = [&](Outcome outcome, const std::vector<std::string>& errors) {
      if (outcome == Refused) {
        EXPECT_EQ(refusals, errors);
        // Nothing was changed, nothing removed.
        EXPECT_EQ(contents_of(folder.path()), left);
        return;
      }
      auto expected = outcome == Forward ? folder_with(kNewA, kNewB) : folder_with(kOldA, kOldB);
      // The player's folder stays, and is no file to open.
      const bool taken = fs::is_directory(folder.path() / "b.dat");
      if (taken) expected["b.dat"] = "/";
      EXPECT_EQ(contents_of(folder.path()), expected);
      const std::vector<std::string> folder_refused = {"", "75 ", ""};
      EXPECT_EQ(refusals, taken ? folder_refused : all_open());
    };
    expect(c.outcome, c.refusals);
    if (c.outcome != Refused) continue;
    SCOPED_TRACE("once the fault is gone");
    FileTable later(folder.path(), {.stop_requested = {}, .sync = false});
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
// file is where it was and nothing of the piece is left, whichever place was
// refused. Only when an old file cannot be put back either does the piece
// stay, its files refused with the reason, until a later piece can settle it;
// other files are used as ever.
TEST(Recovery, APieceThatCannotPutItsFilesInPlaceLeavesTheOldOnes) {
  struct Case {
    const char* what;
    std::function<void(FailingCalls&)> faults;
    int error;
    bool stuck;
  };
  const Case cases[] = {
      {"the first place refused", failing(Call::Rename, "a.dat", EPERM), 70, false},
      {"the second place refused", failing(Call::Rename, "b.dat", EBUSY), 75, false},
      {"an old file that cannot be given a second name", failing(Call::Link, "b.dat", EXDEV), 75,
       false},
      {"the second place refused, and the first old file refused its place back",
       [](FailingCalls& f) {
         f.fail(Call::Rename, "b.dat", EPERM, 1, 0);
         f.fail(Call::Rename, "old-*", EPERM, 1, 0);
       },
       70, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder folder;
    put_old_pair(folder.path());
    FileTable files(folder.path(), {.stop_requested = {}, .sync = false});
    std::optional<RuntimeError> failure;
    {
      FailingCalls faults;
      c.faults(faults);
      ASSERT_TRUE(files.try_begin_work());
      files.open("a.dat", FileMode::Output, 1);
      files.write_line(1, "new a");
      files.open("b.dat", FileMode::Output, 2);
      files.write_line(2, "new b");
      try {
        files.end_work(true);
      } catch (const RuntimeError& error) {
        failure = error;
      }
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->number, c.error);
    if (!c.stuck) {
      EXPECT_EQ(failure->detail, "");
      EXPECT_EQ(contents_of(folder.path()), folder_with(kOldA, kOldB));
      EXPECT_EQ(opens(files), all_open());
      continue;
    }
    EXPECT_TRUE(failure->detail.starts_with("cannot finish .kestrel-work/list-"))
        << failure->detail;
    // The first new file stays in place until the piece is settled, and the
    // pair is refused meanwhile, in this program as in the next.
    EXPECT_EQ(read_file(folder.path() / "a.dat"), kNewA);
    {
      FailingCalls faults;
      c.faults(faults);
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

}  // namespace
}  // namespace kestrel
