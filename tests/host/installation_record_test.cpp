// The record of an installation as plain rules: the installation log's text
// (written, read back, refused when damaged, merged across runs) and the
// names and comparisons that decide what is ours. Texts are code page 1251
// bytes, spelled as escapes.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <string>

#include "integration/installation_log.h"
#include "integration/installation_record.h"
#include "integration/removal_plan.h"
#include "tests/support/caller.h"

namespace {

// "Руководство.txt" and "РУКОВОДСТВО.TXT" in code page 1251.
const char kGuideRu[] = "docs\\ru\\\xD0\xF3\xEA\xEE\xE2\xEE\xE4\xF1\xF2\xE2\xEE.txt";
// The same path as kGuideRu with its letter case changed. In code page 1251 these capitals lie
// 0x20 below their small letters, so \xF3 becomes \xD3, while the first letter, \xD0, is a capital
// already. A comparison that folds ASCII alone would take the two for different files.
const char kGuideRuUpper[] = "DOCS\\RU\\\xD0\xD3\xCA\xCE\xC2\xCE\xC4\xD1\xD2\xC2\xCE.TXT";

// classesRoot chooses between HKCR (true) and HKLM (false), as the written log spells them. When
// existed is false, the callers pass type 0 and no data, because there was nothing to keep.
PreviousValue Value(bool classesRoot, const char* key, const char* name, bool existed, uint32_t type,
                    const std::string& data) {
  PreviousValue value = {classesRoot, key, name, existed, type, data};
  return value;
}

// A REG_SZ's bytes as the registry stores them: UTF-16, terminated.
std::string Sz(const char* text1251) { return TextValueData(text1251); }

// Holds at least one record of each kind the log can carry, so that a round trip through the text
// exercises them all. The zero size and zero checksum are there because they must come back as
// values, not as missing fields.
InstallationLog SampleLog() {
  InstallationLog log;
  log.workDir = "C:\\ProgramData\\Orvelstane\\Vantorel";
  log.files = {{false, "Vantorel.exe", 123456, 0x89abcdefu},
               {false, kGuideRu, 0, 0},
               {true, "workdir\\serviceinfo", 61, 0x00000001u}};
  log.folders = {{false, "docs"}, {false, "docs\\ru"}, {true, "workdir"}};
  // The types are the registry's own numbers: 1 is REG_SZ, 2 REG_EXPAND_SZ and 4 REG_DWORD. Two
  // values share the key qvl\shell\open\command and differ by name only, so a reader that went by
  // key alone would mix them up.
  log.previousValues = {
      Value(true, ".qvp", "", true, 1, Sz("OtherApp.Doc")),
      Value(true, ".qvp", "Content Type", false, 0, ""),
      // Not plain texts: a tab inside; no terminator; another type; a number.
      Value(true, "qvl\\shell\\open\\command", "", true, 1, Sz("a\tb")),
      Value(true, "qvl\\shell\\open\\command", "x", true, 1, std::string("a\0", 2)),
      Value(true, "qvl\\DefaultIcon", "", true, 2, Sz("%X%\\o.exe,1")),
      Value(false, "Software\\Other", "Count", true, 4, std::string("\x07\0\0\0", 4)),
      Value(true, ".qvp", "PerceivedType", true, 1, Sz("\xE4\xEE\xEA")),  // док
  };
  EarlierWorkFolder earlier;
  earlier.folder = "D:\\Old Work\\Orvelstane\\Vantorel";
  earlier.files = {{true, "workdir\\serviceinfo", 60, 0x00000002u}, {true, kGuideRu, 1, 3}};
  earlier.folders = {{true, "workdir"}};
  // Both earlier folders hold the same relative paths, and workdir\serviceinfo is also in the
  // current work folder, with size 61 instead of 60. Only the folder a record belongs to keeps
  // them apart, so a record read back under the wrong one shows up.
  log.earlierWork = {earlier, earlier};
  log.earlierWork[1].folder = "E:\\Older";
  return log;
}

// Compares position by position, so the order of the records counts as well as their content. An
// ASSERT here leaves only this function: the caller goes on with its next check.
void ExpectSamePaths(const std::vector<LoggedFile>& expectedFiles, const std::vector<LoggedFile>& files,
                     const std::vector<LoggedFolder>& expectedFolders, const std::vector<LoggedFolder>& folders,
                     Caller at = {}) {
  // Adds the place held in the Caller argument to each failure below; without it a failure would
  // name only a line of this shared helper.
  testing::ScopedTrace trace(at.file, at.line, "called here");
  // The sizes must agree before the loop, which indexes both vectors by the length of the expected
  // one.
  ASSERT_EQ(expectedFiles.size(), files.size());
  for (size_t i = 0; i < expectedFiles.size(); ++i) {
    SCOPED_TRACE(expectedFiles[i].relativePath);
    EXPECT_EQ(expectedFiles[i].inWorkFolder, files[i].inWorkFolder);
    EXPECT_EQ(expectedFiles[i].relativePath, files[i].relativePath);
    EXPECT_EQ(expectedFiles[i].size, files[i].size);
    EXPECT_EQ(expectedFiles[i].crc, files[i].crc);
  }
  ASSERT_EQ(expectedFolders.size(), folders.size());
  for (size_t i = 0; i < expectedFolders.size(); ++i) {
    EXPECT_EQ(expectedFolders[i].inWorkFolder, folders[i].inWorkFolder);
    EXPECT_EQ(expectedFolders[i].relativePath, folders[i].relativePath);
  }
}

// The order of the earlier work folders and of the previous values must match too, since both are
// compared by index. The paths of the main folders and those of each earlier folder go through the
// same helper.
void ExpectSameLog(const InstallationLog& expected, const InstallationLog& got, Caller at = {}) {
  testing::ScopedTrace trace(at.file, at.line, "called here");
  EXPECT_EQ(expected.workDir, got.workDir);
  ExpectSamePaths(expected.files, got.files, expected.folders, got.folders);
  ASSERT_EQ(expected.earlierWork.size(), got.earlierWork.size());
  for (size_t i = 0; i < expected.earlierWork.size(); ++i) {
    SCOPED_TRACE(expected.earlierWork[i].folder);
    EXPECT_EQ(expected.earlierWork[i].folder, got.earlierWork[i].folder);
    ExpectSamePaths(expected.earlierWork[i].files, got.earlierWork[i].files, expected.earlierWork[i].folders,
                    got.earlierWork[i].folders);
  }
  ASSERT_EQ(expected.previousValues.size(), got.previousValues.size());
  for (size_t i = 0; i < expected.previousValues.size(); ++i) {
    const PreviousValue& e = expected.previousValues[i];
    const PreviousValue& g = got.previousValues[i];
    // Names the record in a failure, such as ".qvp [Content Type]". The brackets keep a key's
    // default value, whose name is empty, visible as "[]".
    SCOPED_TRACE(e.key + " [" + e.name + "]");
    EXPECT_EQ(e.classesRoot, g.classesRoot);
    EXPECT_EQ(e.key, g.key);
    EXPECT_EQ(e.name, g.name);
    EXPECT_EQ(e.existed, g.existed);
    EXPECT_EQ(e.type, g.type);
    EXPECT_EQ(e.data, g.data);
  }
}

// Passes the length along with the bytes, so the parser need not rely on a terminating zero.
bool Parse(const std::string& text, InstallationLog* log) { return ParseInstallationLog(text.data(), text.size(), log); }

// ---------------------------------------------------------------- the text

TEST(InstallationLog, ReadsBackWhatItWrites) {
  InstallationLog log = SampleLog();
  std::string text = FormatInstallationLog(log);
  InstallationLog read;
  // Stops here if the text is refused, since comparing an unfilled log would only bury the cause
  // under further failures. The whole text is printed to show which line it was.
  ASSERT_TRUE(Parse(text, &read)) << text;
  ExpectSameLog(log, read);
}

// A person reads it: one record a line, the texts as they are.
TEST(InstallationLog, IsPlainLinesAPersonCanRead) {
  std::string text = FormatInstallationLog(SampleLog());
  // Position 0 means that the header is the very first thing in the text and the work folder
  // follows at once. The other searches begin and end with a line break, so that they match whole
  // lines and not a part of a longer one.
  EXPECT_EQ(0u, text.find("Vantorel installation log\t2\nwork\tC:\\ProgramData\\Orvelstane\\Vantorel\n")) << text;
  EXPECT_NE(std::string::npos, text.find("\nfile\tA\tVantorel.exe\t123456\t89abcdef\n")) << text;
  // The Cyrillic name stands in the text as its raw 1251 bytes, without escapes, and a zero
  // checksum is still written with all eight digits.
  EXPECT_NE(std::string::npos, text.find(std::string("\nfile\tA\t") + kGuideRu + "\t0\t00000000\n")) << text;
  EXPECT_NE(std::string::npos, text.find("\nfolder\tW\tworkdir\n")) << text;
  // One search over three lines fixes their order as well: the earlier-work line comes first,
  // because it introduces the tag W2 that the folder and file lines after it use. Numbering starts
  // at 2, and the current work folder is plain W.
  EXPECT_NE(std::string::npos,
            text.find("\nearlier-work\tW2\tD:\\Old Work\\Orvelstane\\Vantorel\nfolder\tW2\tworkdir\n"
                      "file\tW2\tworkdir\\serviceinfo\t60\t00000002\n"))
      << text;
  EXPECT_NE(std::string::npos, text.find("\nearlier-work\tW3\tE:\\Older\nfolder\tW3\tworkdir\n")) << text;
  // The two tabs in a row enclose an empty name, which is the key's default value.
  EXPECT_NE(std::string::npos, text.find("\nvalue\tHKCR\t.qvp\t\tsz\tOtherApp.Doc\n")) << text;
  EXPECT_NE(std::string::npos, text.find("\nvalue\tHKCR\t.qvp\tPerceivedType\tsz\t\xE4\xEE\xEA\n")) << text;
  EXPECT_NE(std::string::npos, text.find("\nvalue\tHKCR\t.qvp\tContent Type\tabsent\n")) << text;
  // The bytes are UTF-16 with the low byte first: 6100 is "a", 0900 the tab, 6200 "b" and 0000 the
  // terminator. Written as text, the tab would split the field in two, so the value goes out as
  // its type and hex bytes.
  EXPECT_NE(std::string::npos,
            text.find("\nvalue\tHKCR\tqvl\\shell\\open\\command\t\thex\t1\t6100090062000000\n"))
      << text;
  // Only 6100, with no terminator after it. The hex form keeps that difference, whereas the text
  // form would give the value a terminator it never had.
  EXPECT_NE(std::string::npos, text.find("\nvalue\tHKCR\tqvl\\shell\\open\\command\tx\thex\t1\t6100\n")) << text;
  EXPECT_NE(std::string::npos, text.find("\nvalue\tHKLM\tSoftware\\Other\tCount\thex\t4\t07000000\n")) << text;
}

// A log that an installer of the first format wrote: one work folder.
TEST(InstallationLog, ReadsTheFirstVersion) {
  InstallationLog log;
  // The sz field is turned back into the registry's UTF-16 bytes while reading, which is why the
  // data is compared with Sz() below and not with the plain text.
  ASSERT_TRUE(Parse("Vantorel installation log\t1\nwork\tC:\\Data\nfile\tW\tx.txt\t1\t00000000\n"
                    "value\tHKCR\t.qvp\t\tsz\tOtherApp.Doc\n",
                    &log));
  EXPECT_EQ("C:\\Data", log.workDir);
  ASSERT_EQ(1u, log.files.size());
  EXPECT_TRUE(log.files[0].inWorkFolder);
  ASSERT_EQ(1u, log.previousValues.size());
  EXPECT_EQ(Sz("OtherApp.Doc"), log.previousValues[0].data);
  // The earlier-work line is well formed for version 2, so the version number in the header is
  // what gets it refused.
  EXPECT_FALSE(Parse("Vantorel installation log\t1\nearlier-work\tW2\tD:\\Old\n", &log))
      << "earlier work folders came with the second version";
}

TEST(InstallationLog, ToleratesCarriageReturnsAndBlankLines) {
  InstallationLog log;
  // The carriage return must not become part of the last field: "0000000a" followed by one would
  // no longer be eight hex digits. The second line holds nothing but its line ending and counts as
  // blank.
  ASSERT_TRUE(Parse("Vantorel installation log\t1\r\n\r\nfile\tA\tVantorel.exe\t1\t0000000a\r\n", &log));
  ASSERT_EQ(1u, log.files.size());
  EXPECT_EQ("Vantorel.exe", log.files[0].relativePath);
  EXPECT_EQ(10u, log.files[0].crc);
}

// line is a single record without its line break. It is a std::string because one case builds its
// path from 260 repeated characters.
struct RefusedCase {
  const char* label;
  std::string line;  // after a good header and a good line
};

// Every line that could name something outside the recorded folders, or
// that is not of a known form, refuses the whole log.
TEST(InstallationLog, RefusesTheWholeLogForOneDamagedLine) {
  // Most cases spoil one thing in a line that would otherwise be accepted. 99999999999999999999 is
  // more than 64 bits hold (about 1.8 times 10 to the 19th), a lone hex digit 6 is half a byte,
  // W02 is a second spelling of W2, and \x98 is the byte that code page 1251 leaves without a
  // character.
  const RefusedCase cases[] = {
      {"parent part", "file\tA\t..\\evil.txt\t1\t00000000"},
      {"parent part deeper", "file\tW\tworkdir\\..\\..\\evil.txt\t1\t00000000"},
      {"dot part", "folder\tA\t.\\x"},
      {"leading backslash", "file\tA\t\\Windows\\x.dll\t1\t00000000"},
      {"drive", "file\tA\tC:\\x.dll\t1\t00000000"},
      {"stream", "file\tA\tx.dll:s\t1\t00000000"},
      {"forward slash", "folder\tA\tdocs/ru"},
      {"empty part", "folder\tW\twork\\\\dir"},
      {"unknown root", "file\tX\tx.txt\t1\t00000000"},
      {"size not a number", "file\tA\tx.txt\tten\t00000000"},
      {"size too large", "file\tA\tx.txt\t99999999999999999999\t00000000"},
      {"checksum short", "file\tA\tx.txt\t1\t0000000"},
      {"checksum not hex", "file\tA\tx.txt\t1\t0000000g"},
      {"field missing", "file\tA\tx.txt\t1"},
      {"field too many", "folder\tA\tdocs\textra"},
      {"relative work folder", "work\tProgramData\\Vantorel"},
      {"second work folder", "work\tD:\\Other"},
      {"earlier work folder not yet named", "file\tW2\tx.txt\t1\t00000000"},
      {"earlier work folder out of order", "earlier-work\tW3\tD:\\Other"},
      {"earlier work folder W1", "earlier-work\tW1\tD:\\Other"},
      {"earlier work folder relative", "earlier-work\tW2\tOther"},
      {"earlier work folder numbered W02", "earlier-work\tW02\tD:\\Other"},
      {"unknown registry root", "value\tHKCU\t.qvp\t\tabsent"},
      {"no key", "value\tHKCR\t\t\tabsent"},
      {"unknown value kind", "value\tHKCR\t.qvp\t\tdword\t1"},
      {"odd hex", "value\tHKCR\t.qvp\t\thex\t1\t6"},
      {"text with the undefined byte", "value\tHKCR\t.qvp\t\tsz\ta\x98"},
      {"unknown record", "delete\tC:\\Windows"},
      {"path of 260 characters", "file\tA\t" + std::string(260, 'x') + "\t1\t00000000"},
  };
  // This prefix is part of some cases. It already names a work folder, which makes a further work
  // line the second one, and it names no earlier work folder, so W2 is still unknown and W3 would
  // skip a number.
  const std::string good = "Vantorel installation log\t2\nwork\tC:\\Data\nfile\tA\tVantorel.exe\t1\t00000000\n";
  for (const RefusedCase& c : cases) {
    InstallationLog log;
    // A good line follows the damaged one as well, so a parser that skipped the bad line and read
    // on would be caught.
    EXPECT_FALSE(Parse(good + c.line + "\nfile\tA\tlast.txt\t1\t00000000\n", &log)) << c.label;
    // The lines before the damaged one are good and could already have filled both fields. A
    // refused log must leave nothing behind that a caller might act on.
    EXPECT_TRUE(log.files.empty() && log.workDir.empty()) << c.label << ": half of a refused log";
  }
  InstallationLog log;
  // The prefix alone is accepted, which shows that each refusal above came from the added line.
  EXPECT_TRUE(Parse(good, &log));
}

TEST(InstallationLog, RefusesAnotherHeaderOrVersion) {
  // The first line must match exactly, including its letter case and a version number without a
  // leading zero. Blank lines are tolerated between records, but they do not stand in for a
  // header.
  const char* const texts[] = {
      "",
      "\n\n",
      "file\tA\tVantorel.exe\t1\t00000000\n",
      "Vantorel installation log\t3\n",
      "Vantorel installation log\t02\n",
      "Vantorel installation log\n",
      "vantorel installation log\t1\n",
  };
  for (const char* text : texts) {
    InstallationLog log;
    EXPECT_FALSE(Parse(text, &log)) << text;
  }
}

// ---------------------------------------------------------------- merging runs

// v1 installed, v2 over it: the log names every file either wrote, the
// latest size and checksum for a file both wrote (letter case ignored, as
// Windows does), and the folders of both.
TEST(InstallationLogMerge, KeepsEveryVersionsFiles) {
  InstallationLog v1;
  v1.workDir = "C:\\ProgramData\\Orvelstane\\Vantorel";
  v1.files = {{false, "Vantorel.exe", 10, 1}, {false, "old\\dropped.txt", 5, 2}, {false, kGuideRu, 7, 3},
              {true, "workdir\\serviceinfo", 9, 4}};
  // Adds each folder above the file, not just the nearest: for kGuideRu these are "docs" and
  // "docs\ru".
  AddFoldersOfFile(false, "old\\dropped.txt", &v1);
  AddFoldersOfFile(false, kGuideRu, &v1);
  InstallationLog v2;
  // The same folder as v1's, in other letter case and with a trailing backslash. It must still
  // count as the same one; otherwise v1's serviceinfo would move to an earlier work folder instead
  // of staying among the files.
  v2.workDir = "c:\\programdata\\orvelstane\\vantorel\\";
  v2.files = {{false, "VANTOREL.EXE", 20, 11}, {false, kGuideRuUpper, 8, 13}, {false, "new.txt", 1, 14}};
  AddFoldersOfFile(false, kGuideRuUpper, &v2);

  // The older log is only read and the newer one is changed in place, so the order of the
  // arguments decides whose sizes, checksums and spelling win.
  MergeInstallationLogs(v1, &v2);

  EXPECT_EQ("c:\\programdata\\orvelstane\\vantorel\\", v2.workDir);
  // v2's three files keep their places at the front. Of v1's four, two are already there under
  // another letter case, and the remaining two are added behind them: 3 + 2 = 5.
  ASSERT_EQ(5u, v2.files.size());
  EXPECT_EQ("VANTOREL.EXE", v2.files[0].relativePath);
  EXPECT_EQ(20u, v2.files[0].size);
  EXPECT_EQ(11u, v2.files[0].crc);
  EXPECT_EQ(kGuideRuUpper, v2.files[1].relativePath);
  EXPECT_EQ(13u, v2.files[1].crc);
  EXPECT_EQ("new.txt", v2.files[2].relativePath);
  EXPECT_EQ("old\\dropped.txt", v2.files[3].relativePath);
  EXPECT_TRUE(v2.files[4].inWorkFolder);
  EXPECT_EQ("workdir\\serviceinfo", v2.files[4].relativePath);
  // Each v1 folder "docs" and "docs\ru" meets its upper-case twin and is not added again, so only
  // "old" is new.
  ASSERT_EQ(3u, v2.folders.size()) << "DOCS, DOCS\\RU, old";
  EXPECT_EQ("DOCS", v2.folders[0].relativePath);
  EXPECT_EQ("DOCS\\RU", v2.folders[1].relativePath);
  EXPECT_EQ("old", v2.folders[2].relativePath);
}

// A value that an earlier run of ours wrote is not another program's: what
// the first Install found is what Remove puts back.
TEST(InstallationLogMerge, TheEarliestPreviousValueWins) {
  InstallationLog first;
  first.previousValues = {Value(true, ".qvp", "", true, 1, Sz("OtherApp.Doc")),
                          Value(true, "qvl\\DefaultIcon", "", false, 0, "")};
  InstallationLog second;
  second.previousValues = {Value(true, ".QVP", "", true, 1, Sz("Applications\\Vantorel.exe")),
                           Value(true, "qvl\\DefaultIcon", "", true, 1, Sz("x")),
                           Value(true, ".qvp", "Content Type", true, 1, Sz("text/other"))};
  MergeInstallationLogs(first, &second);
  // Two of the second run's values match the first run's by root, key and name, letter case
  // ignored, and take over its data. Content Type is new and stays as the second run found it.
  ASSERT_EQ(3u, second.previousValues.size());
  const PreviousValue* extension = FindPreviousValue(second, true, ".qvp", "");
  ASSERT_TRUE(extension);
  EXPECT_EQ(Sz("OtherApp.Doc"), extension->data);
  const PreviousValue* icon = FindPreviousValue(second, true, "QVL\\defaulticon", "");
  ASSERT_TRUE(icon);
  // Absence is a finding too: the first run found no icon value, and that outweighs the text "x",
  // which the second run saw there.
  EXPECT_FALSE(icon->existed);
  const PreviousValue* type = FindPreviousValue(second, true, ".qvp", "content type");
  ASSERT_TRUE(type);
  EXPECT_EQ(Sz("text/other"), type->data);
  // The root is part of a value's identity, so the same key and name below HKLM is a different
  // value.
  EXPECT_FALSE(FindPreviousValue(second, false, ".qvp", ""));
}

// A Repair that moves the work data leaves the earlier folder's files where
// they were: the log keeps them below that folder, and a folder used again
// takes its files back.
TEST(InstallationLogMerge, KeepsTheFilesOfEveryEarlierWorkFolder) {
  InstallationLog first;
  first.workDir = "C:\\Work A";
  first.files = {{true, "workdir\\serviceinfo", 1, 1}, {false, "Vantorel.exe", 1, 1}};
  AddFoldersOfFile(true, "workdir\\serviceinfo", &first);
  InstallationLog second;
  second.workDir = "D:\\Work B";
  second.files = {{true, "workdir\\serviceinfo", 2, 2}, {true, "workdir\\b.dat", 2, 2}};
  // The work folders differ, so A's work files must not join B's list, where they would be looked
  // for below B. Vantorel.exe lies in the install folder, which the move does not touch, and joins
  // the ordinary files.
  MergeInstallationLogs(first, &second);

  ASSERT_EQ(1u, second.earlierWork.size());
  EXPECT_EQ("C:\\Work A", second.earlierWork[0].folder);
  ASSERT_EQ(1u, second.earlierWork[0].files.size());
  EXPECT_TRUE(second.earlierWork[0].files[0].inWorkFolder);
  // Both folders have a workdir\serviceinfo. Checksum 1 is that of A's file; a 2 would mean that
  // B's record had replaced it.
  EXPECT_EQ(1u, second.earlierWork[0].files[0].crc);
  ASSERT_EQ(1u, second.earlierWork[0].folders.size());
  ASSERT_EQ(3u, second.files.size()) << "B's two, and Vantorel.exe";

  InstallationLog third;
  // Work A once more, in another spelling. The merge has to recognise it among the earlier
  // folders, bring its files back into the main list and turn B, current until now, into the
  // earlier one.
  third.workDir = "c:\\work a\\";
  third.files = {{true, "workdir\\c.dat", 3, 3}};
  MergeInstallationLogs(second, &third);
  ASSERT_EQ(1u, third.earlierWork.size());
  EXPECT_EQ("D:\\Work B", third.earlierWork[0].folder);
  EXPECT_EQ(2u, third.earlierWork[0].files.size());
  std::vector<std::string> work;
  for (const LoggedFile& file : third.files)
    if (file.inWorkFolder) work.push_back(file.relativePath);
  // The run's own file comes first and the one taken back from the earlier folder after it. B's
  // b.dat must not appear here, although it too is a work file.
  EXPECT_EQ((std::vector<std::string>{"workdir\\c.dat", "workdir\\serviceinfo"}), work)
      << "A's own file back below A";

  // A log that has been through two merges must still satisfy the strict reader, including the
  // numbering of its earlier folders from W2.
  InstallationLog read;
  ASSERT_TRUE(Parse(FormatInstallationLog(third), &read));
  ExpectSameLog(third, read);
}

// The registry's text (UTF-16) and the log's (1251) hold the same letters:
// every byte of 1251 is the character iconv gives for it, and a character
// 1251 lacks keeps the value in its bytes.
TEST(InstallationLogValues, TextsAreTheRegistrysUtf16) {
  // Naming the byte order keeps iconv from putting a byte order mark in front of its output. It
  // reports failure as -1 cast to iconv_t, not as null.
  iconv_t cd = iconv_open("UTF-16LE", "CP1251");
  ASSERT_NE(reinterpret_cast<iconv_t>(-1), cd);
  // Starts at 1 because zero is the terminator and cannot be a character of the text. 0x98 is left
  // out since code page 1251 assigns it none.
  for (int byte = 1; byte < 256; ++byte) {
    if (byte == 0x98) continue;
    char in = char(byte);
    char out[8];
    char* inPtr = &in;
    size_t inLeft = 1;
    char* outPtr = out;
    size_t outLeft = sizeof out;
    ASSERT_NE(size_t(-1), iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft)) << byte;
    // iconv moves outPtr past what it wrote, so the difference is the length in bytes. For \xE4
    // that is two, 34 04, and with the terminator the registry's data is 34 04 00 00.
    std::string expected(out, size_t(outPtr - out));
    EXPECT_EQ(expected + std::string(2, '\0'), TextValueData(std::string(1, in))) << "byte " << byte;
    std::string back;
    EXPECT_TRUE(TextOfValueData(expected + std::string(2, '\0'), &back)) << byte;
    EXPECT_EQ(std::string(1, in), back) << byte;
  }
  iconv_close(cd);
  // Each of these would come back changed if it were logged as text, so it must be refused and
  // keep its bytes. The strings that contain zero bytes are built with an explicit length, as a
  // plain literal would end at the first zero.
  const struct {
    const char* label;
    std::string data;
  } refused[] = {
      {"e with acute", std::string("\xE9\x00\x00\x00", 4)},
      {"no terminator", std::string("a\x00", 2)},
      {"zero inside", std::string("a\x00\x00\x00b\x00\x00\x00", 8)},
      {"odd length", std::string("a\x00\x00", 3)},
      {"empty", ""},
  };
  for (const auto& c : refused) {
    std::string text;
    EXPECT_FALSE(TextOfValueData(c.data, &text)) << c.label;
  }
}

// ---------------------------------------------------------------- what is ours

TEST(InstallationRecord, TheInstallersOwnFileNames) {
  // The whole name has to match, in any letter case: "workpath.txt" only begins like one of the
  // installer's files, and the program itself is not one of them.
  const struct {
    const char* name;
    bool own;
  } cases[] = {
      {"workpath", true},         {"WORKPATH", true},
      {kLogFileName, true},       {"Vantorel-Installation.LOG", true},
      {kLogPartialFileName, true}, {kJournalFileName, true},
      {"Vantorel.exe", false},    {"workpath.txt", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.own, IsInstallerOwnFileName(c.name)) << c.name;
}

TEST(InstallationRecord, FoldersCompareWithoutCaseAndTrailingBackslashes) {
  // Only the texts are compared, so a short name does not equal its long form. "C:\" and "C:"
  // differ because the backslash after a drive is part of the root. Two empty texts do not match
  // either: an unknown folder is no folder. The two forms of Ё are 0xA8 and 0xB8, only 0x10 apart,
  // so folding by the usual 0x20 would miss them.
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"C:\\Program Files\\Orvelstane\\Vantorel", "c:\\program files\\orvelstane\\vantorel\\", true},
      {"C:\\\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB", "c:\\\xEF\xD0\xCE\xC3\xD0\xC0\xCC\xCC\xDB", true},  // Программы
      {"C:\\\xA8\xEB\xEA\xE0", "C:\\\xB8\xEB\xEA\xE0", true},  // Ёлка, ёлка
      {"C:\\", "c:\\", true},
      {"C:\\", "C:", false},
      {"C:\\Vantorel", "C:\\Vantorel2", false},
      {"C:\\LONG~ZAT", "C:\\Long folder", false},
      {"", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.same, SameRecordFolder(c.a, c.b)) << c.a << " / " << c.b;
}

TEST(InstallationRecord, ACommandIsOursOnlyWhenItStartsOurVantorelExe) {
  const char* dir = "C:\\Program Files\\Orvelstane\\Vantorel";
  // The program has to lie directly in the install folder: Vantorel2 shares only the beginning of
  // the name, and bin is one level too deep. A quoted path needs its closing quote, and one with
  // spaces is not accepted without quotes. An empty install folder matches no command.
  const struct {
    const char* command;
    const char* installDir;
    bool ours;
  } cases[] = {
      {"\"C:\\Program Files\\Orvelstane\\Vantorel\\Vantorel.exe\" \"%1\"", dir, true},
      {"\"c:\\program files\\orvelstane\\vantorel\\VANTOREL.EXE\" \"%1\"", dir, true},
      {"\"C:\\Program Files\\Orvelstane\\Vantorel\\Vantorel.exe\" \"%1\"", "C:\\Program Files\\Orvelstane\\Vantorel\\", true},
      {"C:\\Vantorel\\Vantorel.exe %1", "C:\\Vantorel", true},
      {"\"D:\\Other\\Orvelstane\\Vantorel\\Vantorel.exe\" \"%1\"", dir, false},
      {"\"C:\\Program Files\\Orvelstane\\Vantorel2\\Vantorel.exe\" \"%1\"", dir, false},
      {"\"C:\\Program Files\\Orvelstane\\Vantorel\\bin\\Vantorel.exe\" \"%1\"", dir, false},
      {"\"C:\\Program Files\\Orvelstane\\Vantorel\\Other.exe\" \"%1\"", dir, false},
      {"\"C:\\Program Files\\Orvelstane\\Vantorel\\Vantorel.exe", dir, false},
      {"C:\\Program Files\\Orvelstane\\Vantorel\\Vantorel.exe \"%1\"", dir, false},
      {"OtherApp.exe \"%1\"", dir, false},
      {"", dir, false},
      {"\"C:\\Program Files\\Orvelstane\\Vantorel\\Vantorel.exe\" \"%1\"", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.ours, CommandStartsProgramIn(c.command, c.installDir)) << c.command << " / " << c.installDir;
}

// What a value held before Install is another program's unless an
// installation of ours (in any folder) wrote it.
TEST(InstallationRecord, AValueIsVantorelsWhenAnyInstallationOfOursWritesIt) {
  // The kind of data selects the rule. The key, content type and perceived type are fixed texts,
  // while a command or icon may name any folder, as an earlier installation can have been
  // elsewhere. It must name some folder, though, so a bare "Vantorel.exe %1" does not count, and
  // the icon index must be 0.
  const struct {
    OurValueData data;
    const char* text;
    bool vantorels;
  } cases[] = {
      {kDataApplicationKey, "Applications\\Vantorel.exe", true},
      {kDataApplicationKey, "applications\\VANTOREL.EXE", true},
      {kDataApplicationKey, "OtherApp.Doc", false},
      {kDataContentType, "application/package", true},
      {kDataContentType, "text/other", false},
      {kDataPerceivedType, "package", true},
      {kDataPerceivedType, "", false},
      {kDataOpenCommand, "\"D:\\Elsewhere\\Vantorel.exe\" \"%1\"", true},
      {kDataOpenCommand, "C:\\Old\\Vantorel.exe %1", true},
      {kDataOpenCommand, "\"C:\\Other\\other.exe\" \"%1\"", false},
      {kDataOpenCommand, "Vantorel.exe %1", false},
      {kDataIconReference, "D:\\Elsewhere\\Vantorel.exe,0", true},
      {kDataIconReference, "D:\\Elsewhere\\Vantorel.exe,1", false},
      {kDataIconReference, "%SystemRoot%\\other.dll,0", false},
      {kDataIconReference, ",0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.vantorels, IsVantorelValueText(c.data, c.text)) << c.text;
}

// A shortcut path from the uninstall entry names a file that Remove may
// delete only when it is Vantorel.lnk in a folder the installer puts one.
TEST(InstallationRecord, OnlyVantorelLnkInAShortcutFolderIsOurShortcut) {
  const char desktop[] = "C:\\users\\Public\\Desktop";
  const char programs[] = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
  // makersFolder is what MakersShortcutFolder should return: the Orvelstane folder when the
  // shortcut lies directly in it, and an empty text for every other path, including our own
  // shortcuts on the desktop or straight in Programs.
  const struct {
    const char* path;
    bool ours;
    const char* makersFolder;
  } cases[] = {
      {"C:\\users\\Public\\Desktop\\Vantorel.lnk", true, ""},
      {"c:\\USERS\\public\\desktop\\VANTOREL.LNK", true, ""},
      {"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Vantorel.lnk", true, ""},
      {"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Orvelstane\\Vantorel.lnk", true,
       "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Orvelstane"},
      {"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Other\\Vantorel.lnk", false, ""},
      {"C:\\users\\Public\\Desktop\\notes.txt", false, ""},
      {"C:\\users\\Public\\Desktop\\Vantorel.lnk.txt", false, ""},
      {"C:\\users\\Public\\Desktop\\sub\\Vantorel.lnk", false, ""},
      {"C:\\Tools\\Vantorel.lnk", false, ""},
      {"Vantorel.lnk", false, ""},
      {"C:\\Windows\\system32", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.ours, IsOurShortcutPath(c.path, desktop, programs)) << c.path;
    EXPECT_EQ(c.makersFolder, MakersShortcutFolder(c.path, programs)) << c.path;
  }
}

TEST(InstallationRecord, TextsBuiltFromTheFolderAreRefusedRatherThanCut) {
  std::string text;
  EXPECT_TRUE(OpenCommandText("C:\\A B", &text));
  EXPECT_EQ("\"C:\\A B\\Vantorel.exe\" \"%1\"", text);
  EXPECT_TRUE(IconReferenceText("C:\\A B", &text));
  EXPECT_EQ("C:\\A B\\Vantorel.exe,0", text);
  EXPECT_TRUE(UninstallCommandText("C:\\A B", &text));
  EXPECT_EQ("\"C:\\A B\\Uninstall.exe\"", text);
  // The command adds 20 characters to the folder: the opening quote, 13 for \Vantorel.exe and 6
  // for the closing quote, the space and "%1" in its quotes. A folder of 239 therefore gives 259,
  // the longest text accepted.
  std::string longest(259 - 20, 'x');
  EXPECT_TRUE(OpenCommandText(longest.c_str(), &text)) << "the registry's limit on the install folder";
  // One more character makes 260 and is refused. The output must then be empty, not still hold the
  // command from the call before, so that a caller who overlooks the result does not write a stale
  // one.
  EXPECT_FALSE(OpenCommandText((longest + "x").c_str(), &text));
  EXPECT_EQ("", text);
}

// The list of installed programs shows kilobytes: a part of one counts as
// one, and a size past what 32 bits hold shows as the most they do.
TEST(InstallationRecord, EstimatedSizeIsKilobytesRoundedUp) {
  // The last three rows guard the upper end. 0xFFFFFFFF kilobytes just fit; one byte more would
  // round up to 2 to the 32nd, which a 32-bit field would show as 0. For the largest 64-bit size,
  // adding 1023 before dividing would itself wrap round and also give 0.
  static const struct {
    uint64_t bytes;
    unsigned long kilobytes;
  } kCases[] = {
      {0, 0},
      {1, 1},
      {1023, 1},
      {1024, 1},
      {1025, 2},
      {36 * 1024 * 1024 + 1, 36 * 1024 + 1},
      {0xFFFFFFFFull * 1024, 0xFFFFFFFFul},
      {0xFFFFFFFFull * 1024 + 1, 0xFFFFFFFFul},
      {~0ull, 0xFFFFFFFFul},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.kilobytes, EstimatedSizeKilobytes(c.bytes)) << c.bytes << " bytes";
}

}  // namespace

// ---------------------------------------------------------------- what Remove takes away

namespace {

// Compares letter case exactly, unlike the planner, so a match also shows which spelling the plan
// has kept.
bool Planned(const std::vector<RootedPath>& paths, bool inWorkFolder, const char* relativePath) {
  for (const RootedPath& p : paths)
    if (p.inWorkFolder == inWorkFolder && p.relativePath == relativePath) return true;
  return false;
}

}  // namespace

// The embedded list is one payload's; the log has every version's files.
// Both go, with the installer's own files, and nothing else is named.
TEST(RemovalPlan, TakesTheUnionOfTheListAndTheLog) {
  std::vector<RootedPath> embedded = {{false, "Vantorel.exe"}, {false, "docs\\guide.txt"}, {true, "workdir\\serviceinfo"}};
  InstallationLog log;
  log.files = {{false, "VANTOREL.EXE", 1, 1}, {false, "old\\v1only.txt", 1, 1}, {true, "workdir\\v1.dat", 1, 1}};
  log.folders = {{false, "old"}, {false, "empty\\made"}};

  // The last argument allows the work folder to be acted on, so paths below both roots are
  // expected in the plan.
  RemovalPlan plan = PlanRemoval(embedded, &log, true);

  for (const char* file : {"Vantorel.exe", "docs\\guide.txt", "old\\v1only.txt"})
    EXPECT_TRUE(Planned(plan.files, false, file)) << file;
  for (const char* file : {"workpath", kLogFileName, kLogPartialFileName})
    EXPECT_TRUE(Planned(plan.recordFiles, false, file)) << file;
  // The installer's own files are held apart from the payload's, and these three are all of them.
  EXPECT_EQ(3u, plan.recordFiles.size());
  EXPECT_TRUE(Planned(plan.files, true, "workdir\\serviceinfo"));
  EXPECT_TRUE(Planned(plan.files, true, "workdir\\v1.dat"));
  // The list gives three files and the log three, less the one that both name: 3 + 3 - 1 = 5. The
  // earlier check for "Vantorel.exe" shows that the list's spelling is the one kept.
  EXPECT_EQ(5u, plan.files.size()) << "VANTOREL.EXE is Vantorel.exe";
  EXPECT_TRUE(Planned(plan.folders, false, "empty\\made"));
  EXPECT_TRUE(Planned(plan.folders, false, "empty")) << "the folder above a logged one";
  EXPECT_TRUE(Planned(plan.folders, false, "old"));
  // No folder record names "docs" or, below, "workdir": they follow from the paths of the files
  // inside them.
  EXPECT_TRUE(Planned(plan.folders, false, "docs"));
  EXPECT_TRUE(Planned(plan.folders, true, "workdir"));
  // Windows removes a folder only when it is empty, so a subfolder has to come before the one that
  // holds it. Depth is counted in backslashes: empty\made has one and must precede empty, which
  // has none.
  for (size_t i = 1; i < plan.folders.size(); ++i) {
    size_t before = std::count(plan.folders[i - 1].relativePath.begin(), plan.folders[i - 1].relativePath.end(), '\\');
    size_t now = std::count(plan.folders[i].relativePath.begin(), plan.folders[i].relativePath.end(), '\\');
    EXPECT_GE(before, now) << "deepest first: " << plan.folders[i].relativePath;
  }
}

TEST(RemovalPlan, AWorkFolderNotToBeActedOnIsLeftOut) {
  std::vector<RootedPath> embedded = {{false, "Vantorel.exe"}, {true, "workdir\\serviceinfo"}};
  InstallationLog log;
  log.files = {{true, "workdir\\v1.dat", 1, 1}};
  log.folders = {{true, "workdir"}};
  // Here the work folder may not be acted on. Its files are named by both the list and the log,
  // and neither source may bring them into the plan.
  RemovalPlan plan = PlanRemoval(embedded, &log, false);
  for (const RootedPath& p : plan.files) EXPECT_FALSE(p.inWorkFolder) << p.relativePath;
  for (const RootedPath& p : plan.folders) EXPECT_FALSE(p.inWorkFolder) << p.relativePath;
  EXPECT_TRUE(Planned(plan.files, false, "Vantorel.exe"));
  EXPECT_EQ(1u, plan.files.size());
}

TEST(RemovalPlan, EachEarlierWorkFolderHasItsFilesAndFolders) {
  InstallationLog log;
  EarlierWorkFolder earlier;
  earlier.folder = "D:\\Old";
  earlier.files = {{true, "workdir\\deep\\a.dat", 1, 1}};
  earlier.folders = {{true, "made\\empty"}};
  log.earlierWork = {earlier};
  // The false concerns the current work folder only: what an earlier work folder holds is still
  // planned, in a list of its own together with the folder it is relative to.
  RemovalPlan plan = PlanRemoval({}, &log, false);
  EXPECT_TRUE(plan.files.empty()) << "nothing of it below the install or work folder";
  ASSERT_EQ(1u, plan.earlierWork.size());
  const EarlierWorkPlan& work = plan.earlierWork[0];
  EXPECT_EQ("D:\\Old", work.folder);
  EXPECT_TRUE(Planned(work.files, true, "workdir\\deep\\a.dat"));
  for (const char* folder : {"workdir\\deep", "workdir", "made\\empty", "made"})
    EXPECT_TRUE(Planned(work.folders, true, folder)) << folder;
  // Two come from the file's path, workdir\deep and workdir, and two from the logged folder,
  // made\empty and its parent made.
  EXPECT_EQ(4u, work.folders.size());
  EXPECT_EQ(1u, std::count(work.folders[0].relativePath.begin(), work.folders[0].relativePath.end(), '\\'))
      << "deepest first";
}

TEST(RemovalPlan, KeptNamesAreThoseARunGives) {
  std::vector<std::string> names = KeptFileNames("docs\\guide.txt");
  // The plain suffix comes first, then the same suffix with the digits 1 to 9, which makes ten
  // names. The file's folder stays in front of each.
  ASSERT_EQ(10u, names.size());
  EXPECT_EQ("docs\\guide.txt.vantorel-old", names[0]);
  EXPECT_EQ("docs\\guide.txt.vantorel-old1", names[1]);
  EXPECT_EQ("docs\\guide.txt.vantorel-old9", names[9]);
}

// An edited "workpath" must not turn Remove on the system or a whole drive.
TEST(RemovalPlan, AWorkFolderIsActedOnOnlyWhenItCanBeOurs) {
  const char windows[] = "C:\\windows";
  // The system folder is matched by whole path parts, so C:\WindowsData passes while anything
  // below C:\Windows does not. The root of a network share counts as a drive root. An empty
  // logWorkDir means there is nothing to compare with; when one is given, a different folder is
  // refused even if it would otherwise be acceptable, as C:\Tools is.
  const struct {
    const char* workDir;
    const char* logWorkDir;
    WorkFolderProblem problem;
  } cases[] = {
      {"C:\\ProgramData\\Orvelstane\\Vantorel", "", kWorkFolderFine},
      {"C:\\ProgramData\\Orvelstane\\Vantorel", "c:\\programdata\\orvelstane\\vantorel\\", kWorkFolderFine},
      {"\\\\server\\share\\Vantorel", "", kWorkFolderFine},
      {"C:\\WindowsData\\Vantorel", "", kWorkFolderFine},
      {"", "", kWorkFolderUnknown},
      {"ProgramData\\Vantorel", "", kWorkFolderNotAbsolute},
      {"C:", "", kWorkFolderNotAbsolute},
      {"C:\\", "", kWorkFolderDriveRoot},
      {"D:\\\\", "", kWorkFolderDriveRoot},
      {"C:/", "", kWorkFolderDriveRoot},
      {"\\\\server\\share", "", kWorkFolderDriveRoot},
      {"\\\\server\\share\\", "", kWorkFolderDriveRoot},
      {"C:\\windows", "", kWorkFolderSystem},
      {"C:\\WINDOWS\\", "", kWorkFolderSystem},
      {"C:\\Windows\\System32\\drivers", "", kWorkFolderSystem},
      {"C:\\Tools", "C:\\ProgramData\\Orvelstane\\Vantorel", kWorkFolderNotRecorded},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.problem, CheckWorkFolder(c.workDir, windows, c.logWorkDir)) << c.workDir << " / " << c.logWorkDir;
}
