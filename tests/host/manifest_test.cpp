// vpack manifest: the uninstaller's list of the files an installation
// writes. It must name exactly what the containers hold, in their order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/packer_fixture.h"

namespace {

// Checks that the manifest command writes one line per file, marked A or W for its root, and that
// this list agrees with what pack stores for the same trees. SetUp lays out four program files and
// one work file; Make runs the command over them with extra root names and puts the list in the
// folder out. Tests then change the tree or the names, and compare the list with fixed text, with
// packed containers, or with the expected refusal.
class Manifest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(d_ / "app/readme.txt", "r");
    WriteFile(d_ / "app/Lib/x.dll", "x");
    WriteFile(d_ / "app/tools/addr2line.exe", "a");
    WriteFile(d_ / "app/docs/ru/Справка.txt", "s");
    WriteFile(d_ / "work/workdir/serviceinfo", "s");
  }
  // Passes each name behind its own --add-app. These are bare names and need no file on disk,
  // while pack takes the path of an existing file with the same option. The folder out lies beside
  // both roots, so the list never becomes part of the payload.
  VpackRun Make(const std::vector<std::string>& added) {
    std::vector<std::string> args = {"manifest", "--app", d_ / "app", "--work", d_ / "work"};
    for (const std::string& name : added) {
      args.push_back("--add-app");
      args.push_back(name);
    }
    args.push_back("--out");
    args.push_back(d_ / "out/filelist.txt");
    MakeFolders(d_ / "out");
    return RunVpack(args);
  }
  ScratchDir d_;
};

// The order is by byte value, so capitals come before small letters: Lib, Uninstall.exe,
// Vantorel.exe, docs. The added names are given in the opposite order to show that they are sorted
// in. The Cyrillic name is written in code page 1251, one byte a letter.
TEST_F(Manifest, ListsAppThenWorkFilesWithAddedNamesSortedIn) {
  VpackRun run = Make({"Vantorel.exe", "Uninstall.exe"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile(d_ / "out/filelist.txt"),
            "A\tLib\\x.dll\n"
            "A\tUninstall.exe\n"
            "A\tVantorel.exe\n"
            "A\tdocs\\ru\\\xD1\xEF\xF0\xE0\xE2\xEA\xE0.txt\n"
            "A\treadme.txt\n"
            "A\ttools\\addr2line.exe\n"
            "W\tworkdir\\serviceinfo\n");
  // The list is the only file left, with no temporary one beside it.
  EXPECT_EQ(FolderNames(d_ / "out"), std::vector<std::string>{"filelist.txt"});
}

// The build lists the names before the programs exist, then packs the
// programs from where they were built.
TEST_F(Manifest, MatchesTheContainersPackedWithTheAddedFiles) {
  VpackRun run = Make({"Vantorel.exe", "Uninstall.exe"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  WriteFile(d_ / "built/Vantorel.exe", "MZ app");
  WriteFile(d_ / "built/Uninstall.exe", "MZ uninstaller");
  run = RunVpack({"pack", "--app", d_ / "app", "--work", d_ / "work", "--add-app", d_ / "built/Vantorel.exe",
                  "--add-app", d_ / "built/Uninstall.exe", "--out-app", d_ / "109.bin", "--out-work",
                  d_ / "110.bin"});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  std::string fromContainers;
  std::vector<ReadEntry> app = ReadContainer(ReadFile(d_ / "109.bin"));
  for (const ReadEntry& e : app) fromContainers += "A\t" + e.relativeDir.substr(1) + e.name + "\n";
  for (const ReadEntry& e : ReadContainer(ReadFile(d_ / "110.bin")))
    fromContainers += "W\t" + e.relativeDir.substr(1) + e.name + "\n";
  EXPECT_EQ(ReadFile(d_ / "out/filelist.txt"), fromContainers);
  // Entry 0 is Lib\x.dll, so the added programs are entries 1 and 2. The data shows that the bytes
  // came from the folder built.
  ASSERT_EQ(app.at(1).name, "Uninstall.exe");
  EXPECT_EQ(app.at(1).data, "MZ uninstaller");
  EXPECT_EQ(app.at(1).relativeDir, "\\");
  EXPECT_EQ(app.at(2).data, "MZ app");
}

TEST_F(Manifest, PackRefusesAnAddedFileThatIsNotThereOrClashes) {
  struct Case {
    std::string added;  // relative to the scratch folder
    // The path that the message must begin with. For a clash it is the place in the payload,
    // app/readme.txt, and not the added file.
    std::string fault;
    const char* reason;
  };
  WriteFile(d_ / "built/readme.txt", "r");
  // A folder, to be refused as an added file; built/Uninstall.exe itself is left out on purpose
  // for the first case.
  MakeFolders(d_ / "built/Uninstall.exe.d");
  const Case cases[] = {
      {"built/Uninstall.exe", "built/Uninstall.exe", "cannot be examined: No such file or directory"},
      {"built/Uninstall.exe.d", "built/Uninstall.exe.d", "is not a regular file"},
      {"built/readme.txt", "app/readme.txt", "is present already"},
  };
  for (const Case& c : cases) {
    MakeFolders(d_ / "out");
    VpackRun run = RunVpack({"pack", "--app", d_ / "app", "--work", d_ / "work", "--add-app", d_ / c.added,
                             "--out-app", d_ / "out/109.bin", "--out-work", d_ / "out/110.bin"});
    EXPECT_EQ(run.exitCode, 1) << c.added;
    // rfind with position 0 matches only at the start, so the message has to open with this path.
    EXPECT_EQ(run.err.rfind("vpack: " + (d_ / c.fault) + ": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_EQ(FolderNames(d_ / "out"), std::vector<std::string>{}) << c.added;
  }
}

TEST_F(Manifest, RefusesAddedNamesThatCannotJoinTheRoot) {
  struct Case {
    const char* added;
    std::string fault;  // relative to the scratch folder
    const char* reason;
  };
  // The faults name places under app although no such files exist there: the added name is judged
  // as if it already stood in the root. Clashes by letter case name the folder that holds both
  // names instead.
  const Case cases[] = {
      {"readme.txt", "app/readme.txt", "is present already"},
      {"README.txt", "app", "differ only in letter case"},
      {"lib", "app", "differ only in letter case"},  // the folder Lib
      {"a:b.exe", "app/a:b.exe", "has the character ':'"},
      {"AUX.exe", "app/AUX.exe", "reserved device name"},
      {"tools/x.exe", "app/tools/x.exe", "has the character '/'"},
      {"Vantorel.exe", "app/Vantorel.exe", "is named twice to be added"},
  };
  for (const Case& c : cases) {
    // Vantorel.exe goes first in every run, which makes the last case a name given twice.
    VpackRun run = Make({"Vantorel.exe", c.added});
    EXPECT_EQ(run.exitCode, 1) << c.added;
    EXPECT_EQ(run.err.rfind("vpack: " + (d_ / c.fault) + ": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_EQ(FolderNames(d_ / "out"), std::vector<std::string>{}) << c.added;
  }
}

TEST_F(Manifest, AddedNamesCountTowardsTheLimitOfRecordedFiles) {
  for (int i = 0; i < 994; ++i) WriteFile(d_ / ("app/many/f" + std::to_string(i)), "");
  // 4 + 994 app files and 1 work file: 999; the two added names make 1001.
  VpackRun run = Make({"Vantorel.exe"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The run before held exactly 1000 files and was accepted, so its list is still in out; an empty
  // folder cannot be expected here.
  run = Make({"Vantorel.exe", "Uninstall.exe"});
  EXPECT_EQ(run.exitCode, 1);
  // The count says that it includes the added names, which are not in the
  // maker's folder.
  EXPECT_NE(run.err.find("hold 1001 files together, counting the 2 that the build adds to the application's "
                         "folder; an installation records at most 1000"),
            std::string::npos)
      << run.err;
}

TEST_F(Manifest, RefusesTheSameTreesAsPack) {
  // Differs from SetUp's serviceinfo only in its first letter. The test needs a file system that
  // keeps both names apart, or this would overwrite the first file and leave no clash.
  WriteFile(d_ / "work/workdir/Serviceinfo", "clash");
  // With no added names, the fault can come only from the tree itself.
  VpackRun run = Make({});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err.rfind("vpack: " + (d_ / "work/workdir") + ": ", 0), 0u) << run.err;
  EXPECT_EQ(FolderNames(d_ / "out"), std::vector<std::string>{});
}

}  // namespace
