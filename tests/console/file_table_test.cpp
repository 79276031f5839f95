#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/headless.h"

namespace kestrel {
namespace {

using testing::read_file;
using testing::Session;
using testing::ShownError;
using testing::write_file;

// Lines as the text half and the names file are read: each whole, with every
// byte kept; a read past the end empties its target and raises error 62.
TEST(ReadWholeLine, KeepsEveryByteOfTheLine) {
  struct Case {
    const char* name;
    const char* bytes;
    std::vector<std::string> lines;  // the last one read past the end
  };
  const std::vector<Case> cases = {
      {"commas, quotes and outer blanks kept", " a,b \r\n\"q\"x\r\n\t\r\n", {" a,b ", "\"q\"x", "\t", ""}},
      {"LF alone ends a line", "a\nb\n", {"a", "b", ""}},
      {"last line without its end", "a\r\nb", {"a", "b", ""}},
      {"empty lines and bytes above 127", "\r\n\xe9t\xe9\r\n", {"", "\xe9t\xe9", ""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    Session s([&](Game& g) {
      g.con.begin_file_work();
      g.con.open_file("f.txt", FileMode::Input, 1);
      for (std::size_t i = 0; i < c.lines.size(); ++i) {
        g.con.read_whole_line(1, lines.emplace_back("old"));
      }
      g.con.end_file_work();
    });
    write_file(s.folder() / "f.txt", c.bytes);
    s.run();
    EXPECT_EQ(lines, c.lines) << c.name;
    EXPECT_EQ(s.errors(), (std::vector<ShownError>{{62, "Input past end of file"}})) << c.name;
  }
}

TEST(WriteLine, EndsEachLineWithCrLfAndOutputEmptiesTheFile) {
  Session s([](Game& g) {
    g.con.begin_file_work();
    g.con.open_file("f.txt", FileMode::Output, 1);
    g.con.write_line(1, "one");
    g.con.write_line(1, "");
    g.con.close_file(1);
    g.con.end_file_work();
  });
  write_file(s.folder() / "f.txt", "old contents that are longer");
  s.run();
  EXPECT_EQ(read_file(s.folder() / "f.txt"), "one\r\n\r\n");
  EXPECT_TRUE(s.errors().empty());
}

TEST(Floats, AreLittleEndianSinglesAtPositionsCountedFromOne) {
  float back = -1, short_read = -1, past_end = -1;
  Session s([&](Game& g) {
    g.con.begin_file_work();
    g.con.open_file("b.dat", FileMode::Binary, 2);
    g.con.write_float_at(2, 4, 1.0f);    // 00 00 80 3F at offsets 3 to 6
    g.con.write_float_at(2, 12, -2.5f);  // grows the file, the gap zero
    g.con.read_float_at(2, 4, back);
    g.con.read_float_at(2, 14, short_read);  // two bytes present, two missing
    g.con.read_float_at(2, 100, past_end);
    g.con.close_file(2);
    g.con.end_file_work();
  });
  s.run();
  EXPECT_EQ(read_file(s.folder() / "b.dat"),
            std::string("\0\0\0\0\0\x80\x3f\0\0\0\0\0\0\x20\xc0", 15));
  EXPECT_EQ(back, 1.0f);
  // Bytes 20 C0 00 00 read as a little-endian single.
  EXPECT_EQ(short_read, std::bit_cast<float>(0x0000C020u));
  EXPECT_EQ(past_end, 0.0f);
  EXPECT_TRUE(s.errors().empty());
}

TEST(Floats, BinaryModeNeverEmptiesAFile) {
  Session s([](Game& g) {
    g.con.begin_file_work();
    g.con.open_file("b.dat", FileMode::Binary, 2);
    g.con.write_float_at(2, 1, 0.0f);
    g.con.close_file(2);
    g.con.end_file_work();
  });
  write_file(s.folder() / "b.dat", "12345678");
  s.run();
  EXPECT_EQ(read_file(s.folder() / "b.dat"), std::string("\0\0\0\0"
                                                         "5678",
                                                         8));
}

TEST(Files, ExistsOnlyForFilesInTheFolder) {
  std::vector<bool> seen;
  Session s([&](Game& g) {
    for (const char* name : {"there", "missing", "dir", "../there", "", "a/b"}) {
      seen.push_back(g.con.file_exists(name));
    }
  });
  write_file(s.folder() / "there", "x");
  std::filesystem::create_directory(s.folder() / "dir");
  s.run();
  EXPECT_EQ(seen, (std::vector<bool>{true, false, false, false, false, false}));
}

// Each failure goes through the error box; Yes goes on with the next
// operation, which finds the target empty or 0.
TEST(Files, FailuresShowTheErrorBoxAndTheGameGoesOn) {
  struct Case {
    const char* name;
    void (*act)(Game&);
    ShownError shown;
  };
  const Case cases[] = {
      {"missing input file",
       [](Game& g) { g.con.open_file("none", FileMode::Input, 1); },
       {53, "File not found"}},
      {"path separator",
       [](Game& g) { g.con.open_file("../x", FileMode::Output, 1); },
       {64, "Bad file name"}},
      {"absolute path",
       [](Game& g) { g.con.open_file("/tmp/x", FileMode::Binary, 2); },
       {64, "Bad file name"}},
      {"NUL byte",
       [](Game& g) { g.con.open_file(std::string("a\0b", 3), FileMode::Output, 1); },
       {64, "Bad file name"}},
      {"a folder",
       [](Game& g) { g.con.open_file("dir", FileMode::Binary, 2); },
       {75, "Path/File access error"}},
      {"a folder for input",
       [](Game& g) { g.con.open_file("dir", FileMode::Input, 1); },
       {75, "Path/File access error"}},
      {"file not open", [](Game& g) { g.con.write_line(3, "x"); }, {52, "Bad file name or number"}},
      {"wrong mode",
       [](Game& g) {
         g.con.open_file("f", FileMode::Output, 1);
         std::string line;
         g.con.read_whole_line(1, line);
       },
       {54, "Bad file mode"}},
      {"number in use",
       [](Game& g) {
         g.con.open_file("f", FileMode::Output, 1);
         g.con.open_file("g", FileMode::Output, 1);
       },
       {55, "File already open"}},
      {"position 0",
       [](Game& g) {
         g.con.open_file("b", FileMode::Binary, 2);
         g.con.write_float_at(2, 0, 1.0f);
       },
       {63, "Bad record number"}},
      {"bad colour", [](Game& g) { g.con.set_colour(16, 0); }, {5, "Illegal function call"}},
  };
  for (const Case& c : cases) {
    bool went_on = false;
    Session s([&](Game& g) {
      g.con.begin_file_work();
      c.act(g);
      g.con.end_file_work();
      went_on = true;
    });
    std::filesystem::create_directory(s.folder() / "dir");
    // Nothing appears outside the folder (there may be an "x" there already).
    const std::filesystem::path outside = s.folder().parent_path() / "x";
    const bool was_outside = std::filesystem::exists(outside);
    s.run();
    EXPECT_TRUE(went_on) << c.name;
    EXPECT_EQ(s.errors(), std::vector<ShownError>{c.shown}) << c.name;
    EXPECT_EQ(std::filesystem::exists(outside), was_outside) << c.name;
  }
}

TEST(Files, NoInTheErrorBoxEndsTheProgram) {
  bool went_on = false;
  Session s([&](Game& g) {
    g.con.begin_file_work();
    g.con.open_file("none", FileMode::Input, 1);
    went_on = true;
  });
  s.answer_error(false).run();
  EXPECT_FALSE(went_on);
  EXPECT_TRUE(s.stopped());
  EXPECT_EQ(s.exit_code(), kExitFailure);
}

namespace fs = std::filesystem;

const fs::path kWork = ".kestrel-work";

// A piece replaces a file with a new one of the old file's permissions,
// owner and group, never one readable by more than the old file was; a file
// made afresh is made as any new file would be.
TEST(Files, NewContentsKeepTheOldFilesPermissionsAndOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give files to other users";
  struct Case {
    const char* what;
    FileMode mode;
    fs::perms perms;
    uid_t uid;
    gid_t gid;
  };
  const Case cases[] = {
      {"a private text half of another user", FileMode::Output, fs::perms(0600), 1234, 5678},
      {"a private binary half of another user", FileMode::Binary, fs::perms(0600), 1234, 5678},
      {"a shared binary half", FileMode::Binary, fs::perms(0664), 1234, 5678},
      {"a read-only text half of root's", FileMode::Output, fs::perms(0444), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder folder;
    const fs::path file = folder.path() / "f.dat";
    write_file(file, "old contents");
    fs::permissions(file, c.perms);
    ASSERT_EQ(::chown(file.c_str(), c.uid, c.gid), 0);

    FileTable files(folder.path(), {});
    ASSERT_TRUE(files.try_begin_work());
    files.open("f.dat", c.mode, 1);
    if (c.mode == FileMode::Output) {
      files.write_line(1, "new");
    } else {
      files.write_float_at(1, 1, 1.0f);
    }
    files.end_work(true);

    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(read_file(file), c.mode == FileMode::Output
                                   ? std::string("new\r\n")
                                   : std::string("\0\0\x80\x3f", 4) + "contents");
    EXPECT_EQ(after.st_mode & 07777, static_cast<mode_t>(c.perms));
    EXPECT_EQ(after.st_uid, c.uid);
    EXPECT_EQ(after.st_gid, c.gid);
  }

  // Made afresh: as the umask says, and the work folder, made by root in a
  // folder of another user's, is that user's.
  testing::TempFolder folder;
  ASSERT_EQ(::chown(folder.path().c_str(), 1234, 5678), 0);
  const mode_t umask_was = ::umask(027);
  FileTable files(folder.path(), {});
  ASSERT_TRUE(files.try_begin_work());
  files.open("g.dat", FileMode::Binary, 2);
  struct stat made {}, work {};
  ASSERT_EQ(::stat((folder.path() / kWork).c_str(), &work), 0);
  files.end_work(true);
  ::umask(umask_was);
  ASSERT_EQ(::stat((folder.path() / "g.dat").c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0640u);
  EXPECT_EQ(work.st_mode & 07777, 0700u);
  EXPECT_EQ(work.st_uid, 1234u);
  EXPECT_EQ(work.st_gid, 5678u);
}

// Another user of the machine never reads a private file of the game's, not
// even while it is being written: watching the folder as files appear, it
// opens none of them.
TEST(Files, AnotherUserNeverOpensAPrivateFileAsItIsWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can be another user";
  testing::TempFolder folder;
  fs::permissions(folder.path(), fs::perms(0755));
  for (const char* name : {"f.dat", "g.dat"}) {
    write_file(folder.path() / name, "old");
    fs::permissions(folder.path() / name, fs::perms(0600));
  }

  int done[2], result[2];
  ASSERT_EQ(::pipe(done), 0);
  ASSERT_EQ(::pipe(result), 0);
  const pid_t watcher = ::fork();
  ASSERT_GE(watcher, 0);
  if (watcher == 0) {
    // The other user ("nobody"), which opens every file that appears in
    // the folder, or in a folder that appears in it, as soon as it can.
    ::close(done[1]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const int events = ::inotify_init1(IN_NONBLOCK);
    std::map<int, int> folders;  // watch -> folder
    const int top = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
    folders[::inotify_add_watch(events, folder.path().c_str(), IN_CREATE | IN_MOVED_TO)] = top;
    std::uint64_t opened = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      pollfd waits[2] = {{events, POLLIN, 0}, {done[0], POLLIN, 0}};
      ::poll(waits, 2, -1);
      if (waits[1].revents != 0) break;
      const ssize_t got = ::read(events, buffer, sizeof buffer);
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        const int in = folders[event->wd];
        if (event->len == 0) continue;
        const int fd = ::openat(in, event->name, O_RDONLY | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
          const std::string path = folder.path() / event->name;
          const int watch = ::inotify_add_watch(events, path.c_str(), IN_CREATE | IN_MOVED_TO);
          if (watch >= 0) folders[watch] = fd;
        } else {
          ++opened;
          ::close(fd);
        }
      }
    }
    ::_exit(::write(result[1], &opened, sizeof opened) == sizeof opened ? 0 : 3);
  }
  ::close(done[0]);
  ::close(result[1]);

  FileTable files(folder.path(), {.stop_requested = {}, .sync = false});
  for (int piece = 0; piece < 300; ++piece) {
    ASSERT_TRUE(files.try_begin_work());
    files.open("f.dat", FileMode::Output, 1);
    files.write_line(1, "a secret");
    files.open("g.dat", FileMode::Binary, 2);
    files.write_float_at(2, 1, 1.0f);
    files.end_work(true);
  }
  ::close(done[1]);
  std::uint64_t opened = 99;
  EXPECT_EQ(::read(result[0], &opened, sizeof opened), static_cast<ssize_t>(sizeof opened));
  ::close(result[0]);
  int status = 0;
  ::waitpid(watcher, &status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(opened, 0u);
  EXPECT_EQ(read_file(folder.path() / "f.dat"), "a secret\r\n");
}

// The work folder is never reached through a link, and something of the
// player's in its place is left as it is: what a piece would write fails.
TEST(Files, AWorkFolderThatIsALinkOrAFileIsNotUsed) {
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link ? "a link" : "a file");
    testing::TempFolder outside;
    Session s([](Game& g) {
      g.con.begin_file_work();
      g.con.open_file("f.dat", FileMode::Output, 1);
      g.con.end_file_work();
    });
    if (link) {
      fs::create_directory_symlink(outside.path(), s.folder() / kWork);
    } else {
      write_file(s.folder() / kWork, "the player's");
    }
    s.run();
    EXPECT_EQ(s.errors(), (std::vector<ShownError>{{75, "Path/File access error"}}));
    EXPECT_TRUE(fs::is_empty(outside.path()));
    EXPECT_FALSE(fs::exists(s.folder() / "f.dat"));
    if (!link) {
      EXPECT_EQ(read_file(s.folder() / kWork), "the player's");
    }
  }
}

}  // namespace
}  // namespace kestrel
