// Payloads that vpack pack must refuse: the installer could not write them
// as the maker sees them, or not into its default folders. Each fault is
// refused with one line naming the file and the reason, then the count of
// problems, a non-zero exit code, and nothing left in the output folder;
// a tree of many faults gets all of them in one run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "payload/payload_limits.h"
#include "tests/host/packer_fixture.h"

namespace {

std::string Repeat(char c, size_t n) { return std::string(n, c); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Both roots with a harmless file each, so that the case's fault is the
// only one.
void Roots(const ScratchDir& d) {
  WriteFile(d / "app/ok.txt", "ok");
  WriteFile(d / "work/workdir/serviceinfo", "serviceinfo = u\r\n");
}

struct RefusalCase {
  const char* label;
  std::function<void(const ScratchDir&)> make;
  std::string fault;      // path the message names, relative to the scratch folder
  std::string alsoFault;  // for faults of both roots: "<fault> and <alsoFault>"
  const char* reason;     // part of the message after the path
  std::string appRoot = "app";
  bool unprivileged = false;  // a permission fault, which root would not see
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.label; }

std::vector<RefusalCase> RefusalCases() {
  auto file = [](const std::string& relative) {
    return [relative](const ScratchDir& d) {
      Roots(d);
      WriteFile(d / relative, "x");
    };
  };
  auto twoFiles = [](const std::string& a, const std::string& b) {
    return [a, b](const ScratchDir& d) {
      Roots(d);
      WriteFile(d / a, "a");
      WriteFile(d / b, "b");
    };
  };
  auto link = [](const std::string& relative, const std::string& target) {
    return [relative, target](const ScratchDir& d) {
      Roots(d);
      ASSERT_EQ(symlink(target.c_str(), (d / relative).c_str()), 0);
    };
  };
  // Beneath the longest default folder (42 characters) with a kept file's
  // suffix (14), 203 characters are left for the path inside the payload:
  // a folder of 203 with its separators leaves no room for any file, a
  // file of 204 is one too long.
  const std::string deepDirs = "app/" + Repeat('d', 100) + "/" + Repeat('e', 100);
  const std::string longTail = "app/" + Repeat('d', 100) + "/" + Repeat('n', 102);
  const std::string longWorkTail = "work/" + Repeat('d', 100) + "/" + Repeat('n', 102);

  std::vector<RefusalCase> cases = {
      {"missing root", [](const ScratchDir& d) { WriteFile(d / "work/w.txt", "w"); }, "app", "",
       "no such folder"},
      {"root that is a file", [](const ScratchDir& d) {
         WriteFile(d / "app/ok.txt", "ok");
         WriteFile(d / "work", "not a folder");
       }, "work", "", "not a folder"},
      {"'<' in a file name", file("app/a<b.txt"), "app/a<b.txt", "", "has the character '<'"},
      {"'>' in a file name", file("app/a>b.txt"), "app/a>b.txt", "", "has the character '>'"},
      {"':' in a file name", file("app/c:d.txt"), "app/c:d.txt", "", "has the character ':'"},
      {"'\"' in a file name", file("app/say\"hi\".txt"), "app/say\"hi\".txt", "", "has the character '\"'"},
      {"'|' in a folder name", file("app/a|b/c.txt"), "app/a|b", "", "has the character '|'"},
      {"'?' in a file name", file("app/what?.txt"), "app/what?.txt", "", "has the character '?'"},
      {"'*' in the work root", file("work/workdir/*.ini"), "work/workdir/*.ini", "", "has the character '*'"},
      {"backslash in a name", file("app/back\\slash.txt"), "app/back\\slash.txt", "", "has the character '\\'"},
      {"control character", file("app/tab\there.txt"), "app/tab\\x09here.txt", "", "control character"},
      {"trailing dot", file("app/notes."), "app/notes.", "", "ends with a dot"},
      {"trailing dot of a folder", file("app/dir./f.txt"), "app/dir.", "", "ends with a dot"},
      {"trailing space", file("app/notes "), "app/notes ", "", "ends with a space"},
      {"device name", file("app/CON"), "app/CON", "", "reserved device name"},
      {"device name with extension", file("app/nul.txt"), "app/nul.txt", "", "reserved device name"},
      {"COM1 in mixed case", file("app/Com1.log"), "app/Com1.log", "", "reserved device name"},
      {"LPT9", file("app/LPT9"), "app/LPT9", "", "reserved device name"},
      {"device name, space before dot", file("app/aux .txt"), "app/aux .txt", "", "reserved device name"},
      {"device name as a folder", file("app/prn/x.txt"), "app/prn", "", "reserved device name"},
      {"Chinese name", file("app/文件.txt"), "app/文件.txt", "", "code page 1251 cannot represent"},
      {"symbol outside 1251", file("app/smile-☺.txt"), "app/smile-☺.txt", "", "code page 1251 cannot represent"},
      {"name that is not UTF-8", file("app/\xFF.txt"), "app/\xFF.txt", "", "not valid UTF-8"},
      {"ASCII case clash", twoFiles("app/Readme.txt", "app/README.TXT"), "app", "",
       "differ only in letter case"},
      {"Cyrillic case clash", twoFiles("app/Данные.txt", "app/ДАННЫЕ.txt"), "app", "",
       "differ only in letter case"},
      {"case clash of Ё and ё", twoFiles("app/ёлка.txt", "app/Ёлка.txt"), "app", "",
       "differ only in letter case"},
      {"case clash of Ї and ї, one level down", twoFiles("app/docs/їжак.txt", "app/docs/Їжак.txt"),
       "app/docs", "", "differ only in letter case"},
      {"file and folder differing in case", twoFiles("app/data", "app/Data/x.txt"), "app", "",
       "differ only in letter case"},
      {"folder too deep for any file beneath the default folder", file(deepDirs + "/f.txt"), deepDirs, "",
       "folder is 203 characters deep inside the payload, with its separators, so no file in it fits; "
       "beneath the default install folder it has room for 203"},
      {"file too deep for the default install folder", file(longTail), longTail, "",
       "path inside the payload is 204 characters; beneath the default install folder it has room for 203: "
       "an installed path holds 259 characters, of which the longest default folder (C:\\Program Files "
       "(x86)\\Orvelstane\\Vantorel) takes 42 and the suffix of a kept replaced file 14"},
      {"file too deep for the default work folder", file(longWorkTail), longWorkTail, "",
       "path inside the payload is 204 characters; beneath the default work folder it has room for 203"},
      {"folder named Uninstall.exe at the root", file("app/Uninstall.exe/readme.txt"), "app/Uninstall.exe", "",
       "is a folder; Remove starts Uninstall.exe from the install folder's root, so that name must be a file"},
      {"folder named UNINSTALL.exe at the root", file("app/UNINSTALL.exe/readme.txt"), "app/UNINSTALL.exe", "",
       "is a folder; Remove starts Uninstall.exe"},
      {"workpath at the root", file("app/workpath"), "app/workpath", "",
       "takes the name of a file the installer itself writes into the install folder's root"},
      {"the installation log at the root", file("app/Vantorel-Installation.log"), "app/Vantorel-Installation.log", "",
       "takes the name of a file the installer itself writes"},
      {"a folder named like the run journal", file("app/vantorel-run.journal/x.txt"), "app/vantorel-run.journal", "",
       "takes the name of a file the installer itself writes"},
      {"link to a file", link("app/link.txt", "ok.txt"), "app/link.txt", "", "symbolic link"},
      {"link to a folder", link("app/linked", "/tmp"), "app/linked", "", "symbolic link"},
      {"dangling link", link("app/dangling", "nowhere"), "app/dangling", "", "symbolic link"},
      {"named pipe", [](const ScratchDir& d) {
         Roots(d);
         ASSERT_EQ(mkfifo((d / "app/pipe").c_str(), 0644), 0);
       }, "app/pipe", "", "is not a regular file or folder"},
      {"unreadable file", [](const ScratchDir& d) {
         Roots(d);
         WriteFile(d / "app/secret.txt", "s");
         chmod((d / "app/secret.txt").c_str(), 0);
       }, "app/secret.txt", "", "cannot be read: Permission denied", "app", true},
      {"unreadable folder", [](const ScratchDir& d) {
         Roots(d);
         WriteFile(d / "app/private/f.txt", "f");
         chmod((d / "app/private").c_str(), 0);
       }, "app/private", "", "cannot be listed: Permission denied", "app", true},
      {"more than 1000 files in both roots", [](const ScratchDir& d) {
         Roots(d);  // 1 + 1
         for (int i = 0; i < 999; ++i) WriteFile(d / ("app/many/f" + std::to_string(i)), "");
       }, "app", "work", "hold 1001 files together; an installation records at most 1000"},
      {"payload past 1 GiB", [](const ScratchDir& d) {
         Roots(d);
         WriteFile(d / "app/huge.bin", "");
         // Sparse; with the other files and the directories one byte past.
         ASSERT_EQ(truncate((d / "app/huge.bin").c_str(),
                            (off_t(1) << 30) - 3 * 528 - 2 * 4 - 2 - 17 + 1), 0);
       }, "app", "work", "make a payload of 1073741825 bytes; the installer maps it whole into a "
                         "32-bit address space, so it carries at most 1073741824 (1 GiB)"},
  };
  return cases;
}

class PackRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PackRefusal, NamesTheFileAndLeavesNoOutput) {
  const RefusalCase& c = GetParam();
  ScratchDir d;
  c.make(d);
  MakeFolders(d / "out");
  if (c.unprivileged) {
    // Open to user nobody, so only the case's own fault can stop the run.
    chmod(d.path().c_str(), 0755);
    chmod((d / "out").c_str(), 0777);
  }

  VpackRun run = RunVpack({"pack", "--app", d / c.appRoot, "--work", d / "work", "--out-app",
                           d / "out/109.bin", "--out-work", d / "out/110.bin"},
                          c.unprivileged);

  std::string path = d / c.fault;
  if (!c.alsoFault.empty()) path += " and " + (d / c.alsoFault);
  std::vector<std::string> lines = Lines(run.err);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  ASSERT_EQ(lines.size(), 2u) << "the fault and the count: " << run.err;
  EXPECT_EQ(lines[0].rfind("vpack: " + path + ": ", 0), 0u) << run.err;
  EXPECT_NE(lines[0].find(c.reason), std::string::npos) << run.err;
  EXPECT_EQ(lines[1], "vpack: 1 problem; nothing was written");
  EXPECT_EQ(FolderNames(d / "out"), std::vector<std::string>{}) << "no output and no temporary file";
}

INSTANTIATE_TEST_SUITE_P(BadInputs, PackRefusal, ::testing::ValuesIn(RefusalCases()),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                           std::string name;
                           for (const char* p = info.param.label; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return std::to_string(info.index) + "_" + name;
                         });

// Every fault of a tree in one run, in the order of the tree (names sorted
// folder by folder in byte order, program files first), whichever command reads it;
// nothing is written. The faults sit beside sound files and inside refused
// folders, so that one refusal hides no other.
TEST(PackRefusal, EveryProblemOfBothRootsInOneRun) {
  ScratchDir d;
  Roots(d);
  WriteFile(d / "app/a<b.txt", "x");
  WriteFile(d / "app/bad./inner?.txt", "x");       // the folder and the file in it
  WriteFile(d / "app/docs/Readme.txt", "x");
  WriteFile(d / "app/docs/README.TXT", "x");
  WriteFile(d / ("app/deep/" + Repeat('n', 199)), "x");  // "\deep\" and 199: 205
  WriteFile(d / "app/Uninstall.exe/x.txt", "x");
  WriteFile(d / "app/zz/ok.txt", "x");
  WriteFile(d / "work/workdir/CON", "x");
  WriteFile(d / "work/workdir/文.txt", "x");
  ASSERT_EQ(symlink("ok.txt", (d / "app/zz/link.txt").c_str()), 0);
  const std::vector<std::string> expected = {
      "vpack: " + (d / "app/Uninstall.exe") + ": is a folder",
      "vpack: " + (d / "app/a<b.txt") + ": name has the character '<'",
      "vpack: " + (d / "app/bad.") + ": name ends with a dot",
      "vpack: " + (d / "app/bad./inner?.txt") + ": name has the character '?'",
      "vpack: " + (d / ("app/deep/" + Repeat('n', 199))) + ": path inside the payload is 205 characters",
      "vpack: " + (d / "app/docs") + ": holds two names that differ only in letter case",
      "vpack: " + (d / "app/zz/link.txt") + ": is a symbolic link",
      "vpack: " + (d / "work/workdir/CON") + ": name is a reserved device name",
      "vpack: " + (d / "work/workdir/文.txt") + ": name has a character that code page 1251 cannot represent",
      "vpack: 9 problems; nothing was written",
  };
  MakeFolders(d / "out");
  const std::vector<std::string> roots = {"--app", d / "app", "--work", d / "work"};
  const std::vector<std::vector<std::string>> commands = {
      {"pack", "--out-app", d / "out/109.bin", "--out-work", d / "out/110.bin", "--out-sums", d / "out/111.bin"},
      {"check"},
      {"manifest", "--out", d / "out/filelist.txt"},
  };
  for (std::vector<std::string> args : commands) {
    SCOPED_TRACE(args[0]);
    args.insert(args.begin() + 1, roots.begin(), roots.end());
    VpackRun run = RunVpack(args);
    EXPECT_EQ(run.exitCode, 1);
    std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), expected.size()) << run.err;
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << "line " << i + 1 << ":\n" << run.err;
    EXPECT_EQ(FolderNames(d / "out"), std::vector<std::string>{});
  }
}

// The limits are "at most": each figure just at its bound still packs.
TEST(PackLimits, PathsAndCountsAtTheirBoundsAreAccepted) {
  ScratchDir d;
  Roots(d);
  for (int i = 0; i < 997; ++i) WriteFile(d / ("app/many/f" + std::to_string(i)), "");
  // A root deep in the build machine's folders does not count: the longest
  // path inside the payload that the longest default folder takes (203
  // characters: with the folder's 42 and the 14 of the name a replaced file
  // is kept under, 259) packs, recorded below "C:". A folder named
  // Uninstall.exe below the root is only a folder.
  const std::string longRoot = "work2/" + Repeat('r', 200);
  WriteFile(d / (longRoot + "/" + Repeat('d', 100) + "/" + Repeat('n', 101)), "f");
  WriteFile(d / "app/docs/Uninstall.exe/note.txt", "");
  MakeFolders(d / "out");

  // 2 + 997 in app, 1 in the long work root: 1000; then one more.
  VpackRun run = RunVpack({"pack", "--app", d / "app", "--work", d / longRoot, "--out-app",
                           d / "out/109.bin", "--out-work", d / "out/110.bin"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadContainer(ReadFile(d / "out/109.bin")).size() +
                ReadContainer(ReadFile(d / "out/110.bin")).size(),
            1000u);
  EXPECT_EQ(ReadContainer(ReadFile(d / "out/110.bin")).at(0).sourcePath.size(), 2u + 203u);
  WriteFile(d / "app/many/last", "");
  run = RunVpack({"pack", "--app", d / "app", "--work", d / longRoot, "--out-app",
                  d / "out/109.bin", "--out-work", d / "out/110.bin"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("hold 1001 files together; an installation records at most 1000"), std::string::npos)
      << run.err;
}

// The packer's bound is the folder page's own rule: an installer of the
// deepest payload the packer takes accepts the longest default folder and
// not one character more, as install and as work folder.
TEST(PackLimits, TheDeepestPayloadFitsTheLongestDefaultFolderExactly) {
  ScratchDir d;
  WriteFile(d / ("app/" + Repeat('d', 100) + "/" + Repeat('n', 101)), "f");
  WriteFile(d / ("work/" + Repeat('w', 100) + "/" + Repeat('n', 101)), "f");
  MakeFolders(d / "out");
  VpackRun run = RunVpack({"pack", "--app", d / "app", "--work", d / "work", "--out-app",
                           d / "out/109.bin", "--out-work", d / "out/110.bin"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::string program = ReadFile(d / "out/109.bin");
  std::string work = ReadFile(d / "out/110.bin");
  EXPECT_EQ(InstallFolderRoom(PayloadLongestTail(program.data()), true), kLongestDefaultFolderChars);
  EXPECT_EQ(WorkFolderRoom(PayloadLongestTail(work.data())), kLongestDefaultFolderChars);
  EXPECT_EQ(kLongestDefaultFolderChars, std::string("C:\\Program Files (x86)\\Orvelstane\\Vantorel").size());
}

// Failures after the outputs were begun: what was written so far goes.
TEST(PackOutputFailure, SecondOutputFolderMissingLeavesTheFirstFolderEmpty) {
  ScratchDir d;
  Roots(d);
  MakeFolders(d / "out");
  VpackRun run = RunVpack({"pack", "--app", d / "app", "--work", d / "work", "--out-app",
                           d / "out/109.bin", "--out-work", d / "missing/110.bin"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "vpack: " + (d / "missing/110.bin") +
                         ": cannot be created: No such file or directory\n");
  EXPECT_EQ(FolderNames(d / "out"), std::vector<std::string>{});
}

TEST(PackOutputFailure, FullDiskLeavesNoPartOfEitherOutput) {
  ScratchDir d;
  Roots(d);
  WriteFile(d / "app/big.bin", std::string(256 * 1024, 'b'));
  MakeFolders(d / "out");
  if (geteuid() != 0 || system(("mount -t tmpfs -o size=64k tmpfs " + (d / "out")).c_str()) != 0)
    GTEST_SKIP() << "needs root to mount a small disk";
  VpackRun run = RunVpack({"pack", "--app", d / "app", "--work", d / "work", "--out-app",
                           d / "out/109.bin", "--out-work", d / "out/110.bin"});
  std::vector<std::string> left = FolderNames(d / "out");
  system(("umount " + (d / "out")).c_str());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "vpack: " + (d / "out/109.bin") + ": cannot be written: No space left on device\n");
  EXPECT_EQ(left, std::vector<std::string>{});
}

TEST(PackUsage, WrongCommandLinesExitWithUsage) {
  const std::vector<std::vector<std::string>> lines = {
      {},
      {"unpack"},
      {"pack", "--app", "a", "--work", "w", "--out-app", "o"},
      {"pack", "--app", "a", "--app", "b", "--work", "w", "--out-app", "o", "--out-work", "p"},
      {"pack", "--app", "a", "--work", "w", "--out-app", "o", "--out-work", "p", "--add-app"},
      {"list"},
      {"manifest", "--app", "a", "--work", "w", "--add-app"},
      {"pack", "--app", "a", "--work", "w", "--out-app", "o", "--out-work", "o"},
  };
  for (const auto& line : lines) {
    VpackRun run = RunVpack(line);
    std::string shown;
    for (const auto& arg : line) shown += " " + arg;
    EXPECT_EQ(run.exitCode, 2) << shown;
    EXPECT_NE(run.err.find("usage: vpack pack"), std::string::npos) << shown;
  }
}

}  // namespace
