// vpack list: the table of a container's entries, and containers whose
// length does not match their directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/packer_fixture.h"

namespace {

// Checks the table that vpack prints for a container and its refusal of files that are not one.
// SetUp packs a small tree with the pack command, so each test starts from a 109.bin with three
// entries and a 110.bin with none. The tests list these, or altered bytes written beside them, and
// compare the exit code and text exactly.
class ListContainer : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(d_ / "app/readme.txt", "hello");
    // 12 bytes: nine of text, then CR, LF and CR.
    WriteFile(d_ / "app/tools/helper.cmd", "@echo off\r\n\r");
    WriteFile(d_ / "app/docs/ru/Справка.txt", "");
    // Left empty so that 110.bin gets no entries.
    MakeFolders(d_ / "work");
    VpackRun run = RunVpack({"pack", "--app", d_ / "app", "--work", d_ / "work", "--out-app",
                             d_ / "109.bin", "--out-work", d_ / "110.bin"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  ScratchDir d_;
};

// Each offset is the one before plus that entry's size: 1588 + 0 = 1588, 1588 + 5 = 1593; 1593 +
// 12 = 1605 is the file's length. The Folder column is as wide as its longest text, nine
// characters here.
TEST_F(ListContainer, ShowsSizeOffsetFolderAndNameWithATotal) {
  VpackRun run = RunVpack({"list", d_ / "109.bin"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The data begins after 4 + 3 * 528 bytes; the empty file takes no room.
  EXPECT_EQ(run.out,
            "      Size      Offset  Folder     Name\n"
            "----------  ----------  ---------  ----\n"
            "         0        1588  \\docs\\ru\\  Справка.txt\n"
            "         5        1588  \\          readme.txt\n"
            "        12        1593  \\tools\\    helper.cmd\n"
            "----------\n"
            "        17  3 files\n");
}

TEST_F(ListContainer, EmptyContainerHasOnlyTheTotal) {
  VpackRun run = RunVpack({"list", d_ / "110.bin"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "      Size      Offset  Folder  Name\n"
            "----------  ----------  ------  ----\n"
            "----------\n"
            "         0  0 files\n");
}

TEST_F(ListContainer, RefusesFilesThatDoNotMatchTheirDirectory) {
  const std::string good = ReadFile(d_ / "109.bin");
  struct Case {
    const char* label;
    std::string bytes;
    const char* reason;
  };
  // A count of 2 needs at least 4 + 2 * 528 = 1060 bytes, and that case supplies 532. The last
  // case has the 532 bytes its count of 1 needs, so it gets as far as the check of the texts.
  const Case cases[] = {
      {"last byte missing", good.substr(0, good.size() - 1), "its entries need 1605 bytes, it has 1604"},
      {"one byte extra", good + "x", "its entries need 1605 bytes, it has 1606"},
      {"shorter than the count", "\x01\x00", "shorter than its 4-byte count"},
      {"count past the end", std::string("\x02\x00\x00\x00", 4) + std::string(528, '\0'),
       "its count of 2 entries needs more bytes than it has"},
      {"text without terminator", std::string("\x01\x00\x00\x00", 4) + std::string(528, 'a'),
       "entry 1 has a text without terminator"},
  };
  for (const Case& c : cases) {
    WriteFile(d_ / "bad.bin", c.bytes);
    VpackRun run = RunVpack({"list", d_ / "bad.bin"});
    EXPECT_EQ(run.exitCode, 1) << c.label;
    // A refusal comes before any row is printed.
    EXPECT_EQ(run.out, "") << c.label;
    EXPECT_EQ(run.err, "vpack: " + (d_ / "bad.bin") + ": not a payload container: " + c.reason + "\n")
        << c.label;
  }
}

TEST_F(ListContainer, MissingFileIsNamed) {
  VpackRun run = RunVpack({"list", d_ / "none.bin"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "vpack: " + (d_ / "none.bin") + ": cannot be read: No such file or directory\n");
}

}  // namespace
