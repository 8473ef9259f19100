// CanonicalTargetFolder against the prefix's real file system: what a typed
// folder becomes, and what is refused with which reason. Every case is
// checked for the rule that nothing is created: the scratch folder holds
// afterwards only what the test put there.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <string>

#include "payload/target_folder.h"
#include "scratch_folder.h"
#include "shell/platform_text.h"
#include "tests/support/wide_text.h"

namespace {

// What the user typed, from a 1251 text of the test.
std::wstring Wide(const std::string& text) { return TextToWide(text); }

class TargetFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ScratchFolderPath("target_folder");
    ASSERT_TRUE(CreateDirectory1251(root_.c_str(), NULL));
    HANDLE file = CreateFile1251((root_ + "\\afile").c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
  }
  void TearDown() override { RemoveTree(root_); }

  // Only "afile" beneath the scratch folder.
  void ExpectNothingMade(const std::string& label) {
    FindData1251 found;
    HANDLE search = FindFirstFile1251((root_ + "\\*").c_str(), &found);
    ASSERT_NE(INVALID_HANDLE_VALUE, search);
    do {
      std::string name = WideToText(found.wideName);
      EXPECT_TRUE(name == "." || name == ".." || name == "afile") << label << ": made " << name;
    } while (FindNextFile1251(search, &found));
    FindClose(search);
  }

  std::string root_;
};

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
    memset(folder, '#', sizeof folder);
    char problem[kFolderProblemBytes] = "";
    EXPECT_TRUE(CanonicalTargetFolder(Wide(typed).c_str(), folder, problem)) << typed << ": " << problem;
    EXPECT_EQ(root_ + c.canonical, folder) << typed;
    ExpectNothingMade(typed);
  }
  char folder[MAX_PATH];
  char problem[kFolderProblemBytes];
  ASSERT_TRUE(CanonicalTargetFolder(Wide("\\\\?\\" + root_ + "\\Vantorel").c_str(), folder, problem)) << problem;
  EXPECT_EQ(root_ + "\\Vantorel", folder) << "the \\\\?\\ prefix";
  ASSERT_TRUE(CanonicalTargetFolder(L"C:\\", folder, problem)) << problem;
  EXPECT_STREQ("C:\\", folder) << "a drive root keeps its backslash";
}

TEST_F(TargetFolderTest, Refusals) {
  const struct {
    std::wstring typed;  // after the scratch folder unless it is absolute
    bool afterRoot;
    const char* reasonStart;
  } kCases[] = {
      {L"\\Caf\u00e9", true, "Путь к папке содержит символ U+00E9,"},
      {L"\\\U0001F600", true, "Путь к папке содержит символ U+1F600,"},
      {L"relonly", false, "Укажите полный путь к папке, начиная с буквы диска"},
      {L"C:relative", false, "Укажите полный путь к папке, начиная с буквы диска"},
      {L"\\\\server\\share", false, "Укажите полный путь к папке, начиная с буквы диска"},
      {L"", false, "Укажите полный путь к папке, начиная с буквы диска"},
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
    std::wstring typed = c.afterRoot ? Wide(root_) + c.typed : c.typed;
    char folder[MAX_PATH];
    char problem[kFolderProblemBytes] = "";
    EXPECT_FALSE(CanonicalTargetFolder(typed.c_str(), folder, problem)) << c.reasonStart;
    EXPECT_EQ(0, strncmp(problem, c.reasonStart, strlen(c.reasonStart))) << "seen: " << problem;
    ExpectNothingMade(c.reasonStart);
  }
}

TEST_F(TargetFolderTest, WindowsFolderAndBelowRefused) {
  char windows[MAX_PATH];
  UINT length = GetWindowsDirectory1251(windows, MAX_PATH);
  ASSERT_GT(length, 0u);
  const std::string kReason = "Нельзя устанавливать в папку Windows:\n";
  std::string beside = std::string(windows) + "Apps";  // "C:\windowsApps" is not inside
  const struct {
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
      EXPECT_EQ(kReason + c.refusedAs, problem);
    }
  }
}

}  // namespace
