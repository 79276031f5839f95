#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <filesystem>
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
      g.con.open_file("f.txt", FileMode::Input, 1);
      for (std::size_t i = 0; i < c.lines.size(); ++i) {
        g.con.read_whole_line(1, lines.emplace_back("old"));
      }
    });
    write_file(s.folder() / "f.txt", c.bytes);
    s.run();
    EXPECT_EQ(lines, c.lines) << c.name;
    EXPECT_EQ(s.errors(), (std::vector<ShownError>{{62, "Input past end of file"}})) << c.name;
  }
}

TEST(WriteLine, EndsEachLineWithCrLfAndOutputEmptiesTheFile) {
  Session s([](Game& g) {
    g.con.open_file("f.txt", FileMode::Output, 1);
    g.con.write_line(1, "one");
    g.con.write_line(1, "");
    g.con.close_file(1);
  });
  write_file(s.folder() / "f.txt", "old contents that are longer");
  s.run();
  EXPECT_EQ(read_file(s.folder() / "f.txt"), "one\r\n\r\n");
  EXPECT_TRUE(s.errors().empty());
}

TEST(Floats, AreLittleEndianSinglesAtPositionsCountedFromOne) {
  float back = -1, short_read = -1, past_end = -1;
  Session s([&](Game& g) {
    g.con.open_file("b.dat", FileMode::Binary, 2);
    g.con.write_float_at(2, 4, 1.0f);    // 00 00 80 3F at offsets 3 to 6
    g.con.write_float_at(2, 12, -2.5f);  // grows the file, the gap zero
    g.con.read_float_at(2, 4, back);
    g.con.read_float_at(2, 14, short_read);  // two bytes present, two missing
    g.con.read_float_at(2, 100, past_end);
    g.con.close_file(2);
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
    g.con.open_file("b.dat", FileMode::Binary, 2);
    g.con.write_float_at(2, 1, 0.0f);
    g.con.close_file(2);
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
      c.act(g);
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
    g.con.open_file("none", FileMode::Input, 1);
    went_on = true;
  });
  s.answer_error(false).run();
  EXPECT_FALSE(went_on);
  EXPECT_TRUE(s.stopped());
  EXPECT_EQ(s.exit_code(), kExitFailure);
}

TEST(Files, AReadOnlyFolderRefusesToWrite) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  Session s([](Game& g) { g.con.open_file("f", FileMode::Output, 1); });
  std::filesystem::permissions(
      s.folder(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  s.run();
  EXPECT_EQ(s.errors(), (std::vector<ShownError>{{70, "Permission denied"}}));
}

// What a killed program left behind goes when the next one starts, and
// nothing else does; a program that starts while another one is busy with its
// files leaves that work alone and waits its turn.
TEST(Files, LeftoversGoAtTheNextStartButNotWhileAnotherProgramWorks) {
  testing::TempFolder folder;
  const std::vector<std::string> kept = {".kestrel-AbC123.tmp zqt save a.dat", ".kestrel-AbC12.tmp",
                                         "kestrel-AbC123.tmp", "f"};
  for (const std::string& name : kept) write_file(folder.path() / name, "kept");
  write_file(folder.path() / ".kestrel-AbC123.tmp", "left behind");

  FileTable first(folder.path());
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".kestrel-AbC12.tmp",
                                             ".kestrel-AbC123.tmp zqt save a.dat", "f",
                                             "kestrel-AbC123.tmp"}));

  ASSERT_TRUE(first.try_begin_work());
  first.open("f", FileMode::Output, 1);
  first.write_line(1, "new");
  FileTable second(folder.path());
  EXPECT_FALSE(second.try_begin_work());
  first.end_work(true);
  EXPECT_EQ(read_file(folder.path() / "f"), "new\r\n");
  EXPECT_TRUE(second.try_begin_work());
  second.end_work(true);
}

}  // namespace
}  // namespace kestrel
