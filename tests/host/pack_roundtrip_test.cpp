// What vpack pack writes, read back with the installer's own reader.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <string>
#include <vector>

#include "tests/host/packer_fixture.h"
#include "tests/support/caller.h"

namespace {

// Every byte value, so that no byte is translated or dropped on the way.
std::string AllBytes(int rounds) {
  std::string bytes;
  for (int r = 0; r < rounds; ++r)
    for (int b = 0; b < 256; ++b) bytes += char(b);
  return bytes;
}

struct Expected {
  const char* relativeDir;
  const char* name;
  std::string data;
};

class PackRoundTrip : public ::testing::Test {
 protected:
  VpackRun Pack() {
    return RunVpack({"pack", "--app", dir_ / "app", "--work", dir_ / "work", "--out-app",
                     dir_ / "out/109.bin", "--out-work", dir_ / "out/110.bin"});
  }

  // Entry by entry: order, texts, padding, sizes, offsets and data bytes,
  // and the container ending right after the last file.
  void ExpectContainer(const std::string& container, const std::vector<Expected>& expected, Caller at = {}) {
    testing::ScopedTrace trace(at.file, at.line, "called here");
    std::vector<ReadEntry> entries = ReadContainer(container);
    ASSERT_EQ(PayloadCount(container.data()), expected.size());
    ASSERT_EQ(entries.size(), expected.size());
    size_t offset = 4 + 528 * expected.size();
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("entry " + std::to_string(i) + " " + expected[i].name);
      EXPECT_EQ(entries[i].relativeDir, expected[i].relativeDir);
      EXPECT_EQ(entries[i].name, expected[i].name);
      // The packing machine's folders are never recorded: the same files
      // make the same container wherever they lie.
      EXPECT_EQ(entries[i].sourcePath, std::string("C:") + expected[i].relativeDir + expected[i].name);
      EXPECT_TRUE(entries[i].zeroPadded);
      EXPECT_EQ(entries[i].size, expected[i].data.size());
      EXPECT_EQ(entries[i].dataOffset, offset);
      EXPECT_EQ(entries[i].data, expected[i].data);
      offset += expected[i].data.size();
    }
    EXPECT_EQ(container.size(), offset);
  }

  ScratchDir dir_;
};

TEST_F(PackRoundTrip, EntriesFollowTheByteOrderOfTheirWindowsSourcePaths) {
  // Sorted as Windows paths, "tools\" comes after "tools-a\" and "toolsA\"
  // (the backslash is 0x5C); as Linux paths "tools/" would come between.
  const std::vector<Expected> app = {
      {"\\", "B.txt", "upper case sorts first\r\n"},
      {"\\docs\\ru\\", "guide.txt", "two levels down\r\n"},
      {"\\", "empty.dat", ""},
      {"\\", "readme.txt", "at the root\r\n"},
      {"\\tools-a\\", "y.txt", "beside tools\r\n"},
      {"\\toolsA\\", "z.txt", "also beside tools\r\n"},
      {"\\tools\\", "x.bin", AllBytes(3) + "x"},
  };
  const std::vector<Expected> work = {{"\\workdir\\", "serviceinfo", "serviceinfo = u\r\n"}};
  // Written in another order than expected, so the order is the packer's.
  WriteFile(dir_ / "app/tools/x.bin", app[6].data);
  WriteFile(dir_ / "app/readme.txt", app[3].data);
  WriteFile(dir_ / "app/toolsA/z.txt", app[5].data);
  WriteFile(dir_ / "app/docs/ru/guide.txt", app[1].data);
  WriteFile(dir_ / "app/empty.dat", "");
  WriteFile(dir_ / "app/tools-a/y.txt", app[4].data);
  WriteFile(dir_ / "app/B.txt", app[0].data);
  WriteFile(dir_ / "work/workdir/serviceinfo", work[0].data);
  MakeFolders(dir_ / "out");

  VpackRun run = Pack();
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ExpectContainer(ReadFile(dir_ / "out/109.bin"), app);
  ExpectContainer(ReadFile(dir_ / "out/110.bin"), work);
  EXPECT_EQ(FolderNames(dir_ / "out"), (std::vector<std::string>{"109.bin", "110.bin"}));
}

TEST_F(PackRoundTrip, CyrillicNamesAreStoredInCodePage1251) {
  WriteFile(dir_ / "app/Документы/Справка.txt", "help");
  WriteFile(dir_ / "app/Ёлка.txt", "tree");
  MakeFolders(dir_ / "work");
  MakeFolders(dir_ / "out");

  VpackRun run = Pack();
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Ё is 0xA8, outside the А..я block, and sorts before it.
  ExpectContainer(ReadFile(dir_ / "out/109.bin"),
                  {{"\\", "\xA8\xEB\xEA\xE0.txt", "tree"},
                   {"\\\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xFB\\", "\xD1\xEF\xF0\xE0\xE2\xEA\xE0.txt", "help"}});
}

TEST_F(PackRoundTrip, EmptyRootsGiveFourByteContainers) {
  MakeFolders(dir_ / "app");
  MakeFolders(dir_ / "work");
  MakeFolders(dir_ / "out");

  VpackRun run = Pack();
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile(dir_ / "out/109.bin"), std::string(4, '\0'));
  EXPECT_EQ(ReadFile(dir_ / "out/110.bin"), std::string(4, '\0'));
}

// Said once in a build, by pack: the check and the list of files that a
// build runs before it read the same folders and keep quiet about it.
TEST_F(PackRoundTrip, EmptyFoldersAreReportedOnceButNotRefused) {
  WriteFile(dir_ / "app/readme.txt", "r");
  MakeFolders(dir_ / "app/logs");
  MakeFolders(dir_ / "work");
  MakeFolders(dir_ / "out");

  VpackRun run = Pack();
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "vpack: warning: " + (dir_ / "app/logs") +
                         ": empty folder; the payload carries only files, so it will not be created\n");
  EXPECT_EQ(ReadContainer(ReadFile(dir_ / "out/109.bin")).size(), 1u);
  for (std::vector<std::string> args : {std::vector<std::string>{"check"},
                                        std::vector<std::string>{"manifest", "--out", dir_ / "out/list.txt"}}) {
    args.insert(args.begin() + 1, {"--app", dir_ / "app", "--work", dir_ / "work"});
    run = RunVpack(args);
    EXPECT_EQ(run.exitCode, 0) << args[0] << ": " << run.err;
    EXPECT_EQ(run.err, "") << args[0];
  }
}

TEST_F(PackRoundTrip, ExistingOutputsAreReplacedWhole) {
  WriteFile(dir_ / "app/a.txt", "a");
  MakeFolders(dir_ / "work");
  WriteFile(dir_ / "out/109.bin", std::string(5000, 'x'));
  WriteFile(dir_ / "out/110.bin", std::string(5000, 'x'));

  VpackRun run = Pack();
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectContainer(ReadFile(dir_ / "out/109.bin"), {{"\\", "a.txt", "a"}});
  EXPECT_EQ(ReadFile(dir_ / "out/110.bin"), std::string(4, '\0'));
}

time_t ModifiedAt(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

void SetModifiedAt(const std::string& path, time_t when) {
  struct timeval times[2] = {{when, 0}, {when, 0}};
  utimes(path.c_str(), times);
}

// The build packs on every run and relies on this to rebuild nothing after
// an unchanged payload.
TEST_F(PackRoundTrip, UnchangedOutputsKeepTheirTimeAndChangedOnesAreReplaced) {
  const time_t kLongAgo = 946684800;  // 2000-01-01
  WriteFile(dir_ / "app/a.txt", "a");
  WriteFile(dir_ / "work/w.txt", "w");
  MakeFolders(dir_ / "out");
  ASSERT_EQ(Pack().exitCode, 0);
  SetModifiedAt(dir_ / "out/109.bin", kLongAgo);
  SetModifiedAt(dir_ / "out/110.bin", kLongAgo);

  ASSERT_EQ(Pack().exitCode, 0);
  EXPECT_EQ(ModifiedAt(dir_ / "out/109.bin"), kLongAgo);
  EXPECT_EQ(ModifiedAt(dir_ / "out/110.bin"), kLongAgo);

  WriteFile(dir_ / "app/a.txt", "b");  // same size, other byte
  ASSERT_EQ(Pack().exitCode, 0);
  EXPECT_NE(ModifiedAt(dir_ / "out/109.bin"), kLongAgo);
  EXPECT_EQ(ModifiedAt(dir_ / "out/110.bin"), kLongAgo);
  ExpectContainer(ReadFile(dir_ / "out/109.bin"), {{"\\", "a.txt", "b"}});
  EXPECT_EQ(FolderNames(dir_ / "out"), (std::vector<std::string>{"109.bin", "110.bin"}));
}

}  // namespace
