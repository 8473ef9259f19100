// What shows an installation of ours in a folder (the uninstaller's and
// the pages' one reading of it), and the long form in which an
// installation's folders are recorded, in the prefix's real file system and
// registry.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "integration/installation_record.h"
#include "integration/recorded_installation.h"
#include "integration/registry_access.h"
#include "integration/uninstall_entry.h"
#include "scratch_folder.h"
#include "shell/platform_text.h"
#include "tests/support/machine.h"

namespace {

void WriteFile1251(const std::string& path, const std::string& text) {
  HANDLE file = CreateFile1251(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
  DWORD written = 0;
  WriteFile(file, text.data(), DWORD(text.size()), &written, NULL);
  CloseHandle(file);
}

class RecordedInstallationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ScratchFolderPath("recorded");
    RemoveTree(root_);
    folder_ = root_ + "\\A folder with a long name";
    ASSERT_TRUE(CreateDirectory1251(root_.c_str(), NULL));
    ASSERT_TRUE(CreateDirectory1251(folder_.c_str(), NULL));
    DeleteKeyTreeIn(HKEY_LOCAL_MACHINE, kUninstallKeyPath, NativeRegistryView());
  }
  void TearDown() override {
    RemoveTree(root_);
    DeleteKeyTreeIn(HKEY_LOCAL_MACHINE, kUninstallKeyPath, NativeRegistryView());
  }

  void WriteEntry(const std::string& location) {
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx1251(HKEY_LOCAL_MACHINE, kUninstallKeyPath, 0,
                                                KEY_SET_VALUE | NativeRegistryView(), &key, NULL));
    RegSetTextValue1251(key, kInstallLocationValue, location.c_str());
    RegCloseKey(key);
  }

  std::string Short(const std::string& path) {
    char shortForm[MAX_PATH];
    wchar_t wide[MAX_PATH], wideShort[MAX_PATH];
    Convert1251ToWide(path.c_str(), wide, MAX_PATH);
    DWORD length = GetShortPathNameW(wide, wideShort, MAX_PATH);
    EXPECT_TRUE(length > 0 && length < MAX_PATH);
    ConvertWideTo1251(wideShort, shortForm, MAX_PATH);
    return shortForm;
  }

  std::string root_, folder_;
};

// Install asks before it writes into a folder of someone else's, Repair
// refuses one: the folder counts as ours by any file of our record in it.
TEST_F(RecordedInstallationTest, AFolderHoldsAnInstallationByAFileOfItsRecord) {
  const struct {
    const char* label;
    const char* file;     // written into the folder, or ""
    const char* content;
    bool entryNamesIt;
    bool holds;
  } cases[] = {
      {"a user's files only", "readme.txt", "mine", true, false},
      {"workpath", "workpath", ".", false, true},
      {"the log", kLogFileName, "Vantorel installation log\t2\n", false, true},
      {"a damaged log", kLogFileName, "not a log", false, true},
      {"the uninstaller the entry starts", kUninstallerFileName, "MZ", true, true},
      {"an Uninstall.exe no entry names", kUninstallerFileName, "MZ", false, false},
      {"nothing, the entry naming it", "", "", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RemoveTree(folder_);
    ASSERT_TRUE(CreateDirectory1251(folder_.c_str(), NULL));
    DeleteKeyTreeIn(HKEY_LOCAL_MACHINE, kUninstallKeyPath, NativeRegistryView());
    WriteFile1251(folder_ + "\\readme.txt", "mine");
    if (c.file[0]) WriteFile1251(folder_ + "\\" + c.file, c.content);
    if (c.entryNamesIt) WriteEntry(folder_);
    RecordedInstallation installation;
    ReadRecordedInstallation(folder_.c_str(), &installation);
    EXPECT_EQ(c.holds, HoldsInstallationFiles(installation));
  }
}

// The entry and "workpath" of an installation made through an 8.3 spelling
// name the same folder as the long one.
TEST_F(RecordedInstallationTest, AnEntryInThe83SpellingNamesTheFolder) {
  std::string shortForm = Short(folder_);
  ASSERT_NE(folder_, shortForm) << "no 8.3 name for " << folder_;
  WriteEntry(shortForm);
  WriteFile1251(folder_ + "\\" + kUninstallerFileName, "MZ");
  RecordedInstallation installation;
  EXPECT_TRUE(ReadRecordedInstallation(shortForm.c_str(), &installation));
  EXPECT_EQ(folder_, installation.installDir);
  EXPECT_TRUE(installation.entryIsOurs);
  EXPECT_TRUE(HoldsInstallationFiles(installation));
}

TEST_F(RecordedInstallationTest, FoldersAreTakenInTheirLongForm) {
  std::string shortForm = Short(folder_);
  ASSERT_NE(folder_, shortForm);
  const struct {
    std::string folder;
    std::string expected;
  } cases[] = {
      {shortForm, folder_},
      {shortForm + "\\Orvelstane\\Vantorel", folder_ + "\\Orvelstane\\Vantorel"},  // not made yet
      {folder_, folder_},
      {"C:\\", "C:\\"},
      {"Q:\\Not\\There", "Q:\\Not\\There"},
      {"\\\\server\\share\\Vantorel", "\\\\server\\share\\Vantorel"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, LongFolderForm(c.folder.c_str())) << c.folder;
}

}  // namespace
