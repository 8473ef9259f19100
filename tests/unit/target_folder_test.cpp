// CanonicalTargetFolder against the prefix's real file system: what a typed
// folder becomes, and what is refused with which reason. Every case is
// checked for the rule that nothing is created: the scratch folder holds
// afterwards only what the test put there. A network share is the one that
// tests/support/with_mapped_folders.sh maps. And RegisteredTargetFolder:
// what Repair makes of a folder an installation recorded.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <string>

#include "payload/target_folder.h"
#include "scratch_folder.h"
#include "tests/support/mapped_folders.h"
#include "shell/platform_text.h"
#include "tests/support/wide_text.h"

namespace {

// What the user typed, from a 1251 text of the test.
std::wstring Wide(const std::string& text) { return TextToWide(text); }

// Gives each test a scratch folder holding one file, "afile", which serves both as the obstacle on
// a path and as the only entry ExpectNothingMade accepts. A failed assertion in SetUp skips the
// test's body, but TearDown still runs.
class TargetFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ScratchFolderPath("target_folder");
    ASSERT_TRUE(CreateDirectory1251(root_.c_str(), NULL));
    // Only the name has to exist, so the handle is closed at once and the file stays empty.
    HANDLE file = CreateFile1251((root_ + "\\afile").c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
  }
  void TearDown() override { RemoveTree(root_); }

  // Only "afile" beneath the scratch folder.
  void ExpectNothingMade(const std::string& label) {
    // Looking one level deep is enough: "\Vantorel\Data" could not have been made without
    // "\Vantorel" showing up here. The loop tests its condition last because the first find call
    // has already delivered an entry.
    FindData1251 found;
    HANDLE search = FindFirstFile1251((root_ + "\\*").c_str(), &found);
    ASSERT_NE(INVALID_HANDLE_VALUE, search);
    do {
      std::string name = WideToText(found.wideName);
      EXPECT_TRUE(name == "." || name == ".." || name == "afile") << label << ": made " << name;
    } while (FindNextFile1251(search, &found));
    FindClose(search);
  }

  // Kept without a trailing backslash; the tests append texts that bring their own, and Refusals
  // also appends one that has none.
  std::string root_;
};

// Accepted folders come back with single backslashes, no trailing one, and "." and ".." resolved
// by text alone: in "\a\..\Vantorel\.\Data" the folder "a" does not exist, and the result is still
// "\Vantorel\Data".
TEST_F(TargetFolderTest, CanonicalForms) {
  const struct {
    const char* typed;  // after the scratch folder
    const char* canonical;
  } kCases[] = {
      {"\\Vantorel", "\\Vantorel"},
      {"\\Vantorel\\\\", "\\Vantorel"},
      {"/Vantorel/Data/", "\\Vantorel\\Data"},
      {"\\\\\\Vantorel\\\\\\Data", "\\Vantorel\\Data"},
      {"\\a\\..\\Vantorel\\.\\Data", "\\Vantorel\\Data"},
      {"\\Орвелстейн Дравенлин", "\\Орвелстейн Дравенлин"},
      {"\\name.with.dots\\v1.3", "\\name.with.dots\\v1.3"},
  };
  for (const auto& c : kCases) {
    std::string typed = root_ + c.typed;
    char folder[MAX_PATH];
    // Filled with a visible character and no terminator, so the comparison below can pass only if
    // the call wrote the whole text and its closing zero.
    memset(folder, '#', sizeof folder);
    char problem[kFolderProblemBytes] = "";
    EXPECT_TRUE(CanonicalTargetFolder(Wide(typed).c_str(), folder, problem)) << typed << ": " << problem;
    EXPECT_EQ(root_ + c.canonical, folder) << typed;
    ExpectNothingMade(typed);
  }
  char folder[MAX_PATH];
  char problem[kFolderProblemBytes];
  // Stands outside the table because the prefix goes before the scratch folder, while the table's
  // texts go after it. The assertion ends the test on a refusal, so the uninitialised folder is
  // not compared.
  ASSERT_TRUE(CanonicalTargetFolder(Wide("\\\\?\\" + root_ + "\\Vantorel").c_str(), folder, problem)) << problem;
  EXPECT_EQ(root_ + "\\Vantorel", folder) << "the \\\\?\\ prefix";
}

// A share's folder needs no share to have its canonical form: the server
// and the share are kept as typed, the rest as on a drive.
TEST_F(TargetFolderTest, NetworkFoldersCanonicalForms) {
  // These texts are complete paths, not appended to the scratch folder. The "\\?\UNC\" form is
  // accepted in either letter case and becomes a plain "\\", while the case of "Server" and
  // "Share" is kept.
  const struct {
    const char* typed;
    const char* canonical;
  } kCases[] = {
      {"\\\\server\\share\\Vantorel", "\\\\server\\share\\Vantorel"},
      {"//server/share/Orvelstane/Vantorel/", "\\\\server\\share\\Orvelstane\\Vantorel"},
      {"\\\\server\\share\\a\\..\\Vantorel\\.\\Data\\\\", "\\\\server\\share\\Vantorel\\Data"},
      {"\\\\?\\UNC\\Server\\Share\\Vantorel", "\\\\Server\\Share\\Vantorel"},
      {"\\\\?\\unc\\server\\share\\x", "\\\\server\\share\\x"},
      {"\\\\fs.example.com\\C$\\Apps", "\\\\fs.example.com\\C$\\Apps"},
      {"\\\\server\\Общие\\Программы", "\\\\server\\Общие\\Программы"},
  };
  for (const auto& c : kCases) {
    char folder[MAX_PATH];
    char problem[kFolderProblemBytes] = "";
    EXPECT_TRUE(CanonicalTargetFolder(Wide(c.typed).c_str(), folder, problem)) << c.typed << ": " << problem;
    EXPECT_STREQ(c.canonical, folder) << c.typed;
  }
}

// On a share as on a drive, a file on the way is found; the share is the
// one with_mapped_folders.sh maps.
TEST_F(TargetFolderTest, NetworkFolderThroughAFileRefused) {
  // The same file is reached by two names: here through the folder behind the share, below through
  // the share itself. The process id keeps test runs going on at the same time from using one
  // another's file.
  std::string file = std::string(kMappedShareFolder) + "\\afile_" + std::to_string(GetCurrentProcessId());
  HANDLE made = CreateFile1251(file.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  if (made == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no mapped share here: " << kMappedShareFolder;
  CloseHandle(made);
  // Cuts the local folder off and puts the share's name in its place, which leaves for example
  // "\afile_1234" behind the share.
  std::string onShare = kMappedShare + file.substr(strlen(kMappedShareFolder));
  char folder[MAX_PATH];
  char problem[kFolderProblemBytes] = "";
  bool taken = CanonicalTargetFolder(Wide(onShare + "\\Vantorel").c_str(), folder, problem);
  // The file has to exist during the call and lies outside the scratch folder, so TearDown would
  // not remove it. Deleting it before the checks keeps it from staying behind, whatever they find.
  DeleteFile1251(file.c_str());
  EXPECT_FALSE(taken);
  // The reason names the file that stands in the way, not the folder "Vantorel" typed below it.
  EXPECT_EQ("Папку нельзя создать: на её месте или на пути к ней находится файл\n" + onShare, std::string(problem));
}

TEST_F(TargetFolderTest, Refusals) {
  const struct {
    // Wide text, because U+00E9 and U+1F600 have no place in code page 1251. The second takes two
    // wchar_t units on Windows, yet the reason must name it as one character.
    std::wstring typed;  // after the scratch folder unless it is absolute
    bool afterRoot;
    // Only the beginning is fixed, as the rest may depend on the path. Where several reasons could
    // apply, the row also fixes which one is given: "C:\x\.." counts as a drive's root, so the
    // check follows the resolving of "..".
    const char* reasonStart;
  } kCases[] = {
      {L"\\Caf\u00e9", true, "Путь к папке содержит символ U+00E9,"},
      {L"\\\U0001F600", true, "Путь к папке содержит символ U+1F600,"},
      {L"relonly", false, "Укажите полный путь к папке, начиная с буквы диска"},
      {L"C:relative", false, "Укажите полный путь к папке, начиная с буквы диска"},
      {L"", false, "Укажите полный путь к папке, начиная с буквы диска"},
      {L"C:", false, "Укажите полный путь к папке, начиная с буквы диска"},
      {L"\\\\server", false, "Укажите полный путь к папке, начиная с буквы диска"},
      {L"\\\\server\\", false, "Укажите полный путь к папке, начиная с буквы диска"},
      {L"\\\\\\server\\share\\x", false, "Укажите полный путь к папке, начиная с буквы диска"},
      {L"\\\\.\\C:\\Vantorel", false, "Укажите полный путь к папке, начиная с буквы диска"},
      {L"\\\\?\\Volume{0}\\Vantorel", false, "Укажите полный путь к папке, начиная с буквы диска"},
      {L"\\\\..\\share\\x", false, "Укажите полный путь к папке, начиная с буквы диска"},
      {L"\\\\server\\..\\x", false, "Укажите полный путь к папке, начиная с буквы диска"},
      {L"C:\\", false, "Нельзя устанавливать в корень диска или общей сетевой папки"},
      {L"C:\\x\\..", false, "Нельзя устанавливать в корень диска или общей сетевой папки"},
      {L"\\\\server\\share", false, "Нельзя устанавливать в корень диска или общей сетевой папки"},
      {L"//server/share/", false, "Нельзя устанавливать в корень диска или общей сетевой папки"},
      {L"\\\\server\\share\\x\\..", false, "Нельзя устанавливать в корень диска или общей сетевой папки"},
      {L"\\\\NUL\\share\\x", false, "Недопустимое имя в пути к папке: \"NUL\" это имя устройства"},
      {L"\\\\server\\share.\\x", false, "Недопустимое имя в пути к папке: \"share.\" оканчивается точкой"},
      {L"\\\\server\\sh|are\\x", false, "Недопустимое имя в пути к папке: \"sh|are\" содержит недопустимый символ"},
      {L"\\\\server\\share\\Vantorel ", false, "Недопустимое имя в пути к папке: \"Vantorel \" оканчивается пробелом"},
      {L"\\Vantorel.", true, "Недопустимое имя в пути к папке: \"Vantorel.\" оканчивается точкой"},
      {L"\\Vantorel \\Data", true, "Недопустимое имя в пути к папке: \"Vantorel \" оканчивается пробелом"},
      {L"\\aux.log", true, "Недопустимое имя в пути к папке: \"aux.log\" это имя устройства"},
      {L"\\LPT9", true, "Недопустимое имя в пути к папке: \"LPT9\" это имя устройства"},
      {L"\\a|b", true, "Недопустимое имя в пути к папке: \"a|b\" содержит недопустимый символ"},
      {L"\\a:b", true, "Недопустимое имя в пути к папке: \"a:b\" содержит недопустимый символ"},
      {L"\\afile", true, "Папку нельзя создать: на её месте или на пути к ней находится файл"},
      {L"\\afile\\Data", true, "Папку нельзя создать: на её месте или на пути к ней находится файл"},
      {std::wstring(300, L'x'), true, "Слишком длинный путь к папке"},
  };
  for (const auto& c : kCases) {
    // The last row adds 300 letters without a backslash, so they lengthen the scratch folder's own
    // name and take the path beyond the 260 characters of MAX_PATH.
    std::wstring typed = c.afterRoot ? Wide(root_) + c.typed : c.typed;
    char folder[MAX_PATH];
    char problem[kFolderProblemBytes] = "";
    EXPECT_FALSE(CanonicalTargetFolder(typed.c_str(), folder, problem)) << c.reasonStart;
    EXPECT_EQ(0, strncmp(problem, c.reasonStart, strlen(c.reasonStart))) << "seen: " << problem;
    ExpectNothingMade(c.reasonStart);
  }
}

// Covers the Windows folder itself, a folder below it, one reached by a detour and a neighbour
// whose name merely begins alike. The neighbour must pass, so comparing leading characters is not
// enough; the match has to end at a separator.
TEST_F(TargetFolderTest, WindowsFolderAndBelowRefused) {
  char windows[MAX_PATH];
  UINT length = GetWindowsDirectory1251(windows, MAX_PATH);
  ASSERT_GT(length, 0u);
  const std::string kReason = "Нельзя устанавливать в папку Windows:\n";
  std::string beside = std::string(windows) + "Apps";  // "C:\windowsApps" is not inside
  const struct {
    // With "C:\windows" the third row types "C:\x\..\windows\Temp\V". It does not begin with the
    // Windows folder, so it is refused only if ".." is resolved before the comparison.
    std::string typed;
    std::string refusedAs;  // empty: accepted
  } kCases[] = {
      {windows, windows},
      {std::string(windows) + "\\System32", std::string(windows) + "\\System32"},
      {std::string(windows, 3) + "x\\..\\" + (windows + 3) + "\\Temp\\V", std::string(windows) + "\\Temp\\V"},
      {beside, ""},
  };
  for (const auto& c : kCases) {
    char folder[MAX_PATH];
    char problem[kFolderProblemBytes] = "";
    bool taken = CanonicalTargetFolder(Wide(c.typed).c_str(), folder, problem);
    if (c.refusedAs.empty()) {
      EXPECT_TRUE(taken) << c.typed << ": " << problem;
    } else {
      EXPECT_FALSE(taken) << c.typed;
      // Compared in full, unlike in Refusals: the reason has to end with the canonical folder, not
      // with the text as typed.
      EXPECT_EQ(kReason + c.refusedAs, problem);
    }
  }
}

// A registered folder keeps every part as written; only its separators
// are made plain, and a drive's root is "C:" as every joined path expects.
TEST(RegisteredTargetFolder, TakenAsWrittenOrRefusedWhenNoFullPath) {
  // Several rows accepted here are refused by CanonicalTargetFolder: "C:" and a bare share, a
  // folder below "C:\Windows", "App." with its final dot and the device name "NUL". Only texts
  // that are no full path are refused.
  const struct {
    const char* registered;
    const char* folder;  // NULL: refused
    const char* shown;
  } kCases[] = {
      {"C:", "C:", "C:\\"},
      {"C:\\", "C:", "C:\\"},
      {"d:/", "d:", "d:\\"},
      {"C:\\Apps\\\\", "C:\\Apps", "C:\\Apps"},
      {"C:/Apps/Data", "C:\\Apps\\Data", "C:\\Apps\\Data"},
      {"\\\\server\\share\\App\\", "\\\\server\\share\\App", "\\\\server\\share\\App"},
      {"\\\\server\\share", "\\\\server\\share", "\\\\server\\share"},
      {"C:\\Windows\\System32\\App", "C:\\Windows\\System32\\App", "C:\\Windows\\System32\\App"},
      {"C:\\Dir \\App.", "C:\\Dir \\App.", "C:\\Dir \\App."},
      {"C:\\NUL\\x", "C:\\NUL\\x", "C:\\NUL\\x"},
      {"Apps", NULL, NULL},
      {"C:Apps", NULL, NULL},
      {"", NULL, NULL},
      {"\\\\Apps", NULL, NULL},
      {"\\\\server", NULL, NULL},
      {"\\\\.\\C:\\x", NULL, NULL},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.registered);
    // Preset so that a refusal can be shown to leave the caller's buffer alone.
    char folder[MAX_PATH] = "untouched";
    char problem[kFolderProblemBytes] = "";
    bool taken = RegisteredTargetFolder(c.registered, folder, problem);
    EXPECT_EQ(c.folder != NULL, taken) << problem;
    if (!c.folder) {
      EXPECT_STREQ("untouched", folder);
      EXPECT_EQ(std::string("Укажите полный путь к папке, начиная с буквы диска или с имени сервера "
                            "(например, C:\\Vantorel или \\\\server\\share\\Vantorel):\n") +
                    c.registered,
                problem);
      // A refused row has no folder and no shown form; both are NULL, so the checks below do not
      // apply to it.
      continue;
    }
    EXPECT_STREQ(c.folder, folder);
    char shown[MAX_PATH];
    // The shown form differs from the kept one only for a drive's root: "C:" gets its backslash
    // back and becomes "C:\", while "C:\Apps" and "\\server\share" stay as they are.
    ShownTargetFolder(folder, shown);
    EXPECT_STREQ(c.shown, shown);
  }
}

}  // namespace
