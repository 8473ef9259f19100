// The "workpath" file on disk: written and read back under a Cyrillic
// install folder, its bytes the 1251 text of the rule, whatever the
// system's ANSI code page.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "payload/workpath.h"
#include "scratch_folder.h"
#include "shell/platform_text.h"
#include "tests/support/wide_text.h"

namespace {

// Each test works in a folder of its own, whose Cyrillic name makes any path handling through
// another code page miss it. The tests reach the file by its wide name, independently of the
// functions under test.
class WorkpathFile : public ::testing::Test {
 protected:
  void SetUp() override {
    install_ = ScratchFolderPath("workpath") + "_Программы";
    ASSERT_TRUE(CreateDirectory1251(install_.c_str(), NULL));
  }
  void TearDown() override {
    // The file goes first, since RemoveDirectoryW removes only an empty folder. Where a test left
    // no file, the failed delete is harmless.
    DeleteFileW((TextToWide(install_) + L"\\workpath").c_str());
    RemoveDirectoryW(TextToWide(install_).c_str());
  }
  // The file's bytes, read by its wide name.
  std::string Stored() const {
    HANDLE file = CreateFileW((TextToWide(install_) + L"\\workpath").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                              OPEN_EXISTING, 0, NULL);
    // A marker rather than an empty string, so that a missing file and an empty one fail
    // differently.
    if (file == INVALID_HANDLE_VALUE) return "(missing)";
    char bytes[1024];
    DWORD got = 0;
    ReadFile(file, bytes, sizeof bytes, &got, NULL);
    CloseHandle(file);
    return std::string(bytes, got);
  }
  std::string install_;
};

TEST_F(WorkpathFile, WrittenAndReadBackAsTheRuleSpellsIt) {
  const struct {
    const char* label;
    std::string workDir;
    std::string text;
  } cases[] = {
      {"below the install folder", install_ + "\\Рабочие данные", ".\\Рабочие данные"},
      {"the install folder itself", install_, "."},
      {"elsewhere", "C:\\ProgramData\\Орвелстейн\\Vantorel", "C:\\ProgramData\\Орвелстейн\\Vantorel"},
  };
  // The cases share one file, so each write must replace the last one whole: "." after the 16
  // bytes of the first text would show any tail left behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(WriteWorkpathFile(install_.c_str(), c.workDir.c_str()));
    EXPECT_EQ(c.text, Stored());
    char text[kPathTextBytes];
    size_t stored = 0;
    ASSERT_TRUE(ReadWorkpathText(install_.c_str(), text, &stored));
    EXPECT_EQ(c.text, std::string(text));
    EXPECT_EQ(c.text.size(), stored);
  }
}

TEST_F(WorkpathFile, ALongerFileIsReadToThePathLimitWithItsWholeLength) {
  // Written directly, so that the length is not subject to WriteWorkpathFile.
  HANDLE file = CreateFileW((TextToWide(install_) + L"\\workpath").c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, 0,
                            NULL);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  std::string longer(300, '\xC4');  // Д
  DWORD written = 0;
  WriteFile(file, longer.data(), DWORD(longer.size()), &written, NULL);
  CloseHandle(file);
  char text[kPathTextBytes];
  size_t stored = 0;
  ASSERT_TRUE(ReadWorkpathText(install_.c_str(), text, &stored));
  // The text is cut to kMaxPathChars plus a terminator, while stored still gives all 300 bytes,
  // which tells a cut text from a complete one.
  EXPECT_EQ(std::string(kMaxPathChars, '\xC4'), std::string(text));
  EXPECT_EQ(300u, stored);
}

TEST_F(WorkpathFile, AMissingFileIsNoText) {
  // Neither start value is the expected one, so the checks prove that the failing call clears both
  // outputs.
  char text[kPathTextBytes] = "#";
  size_t stored = 1;
  EXPECT_FALSE(ReadWorkpathText(install_.c_str(), text, &stored));
  EXPECT_STREQ("", text);
  EXPECT_EQ(0u, stored);
}

}  // namespace
