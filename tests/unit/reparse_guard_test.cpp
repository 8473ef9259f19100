// The refusal of reparse points below the work folder and the run folder,
// against Unix symbolic links that tests/support/with_unix_links.sh planted
// in the prefix. Wine 8 shows such a link to a folder as a folder with
// FILE_ATTRIBUTE_REPARSE_POINT, the attribute the check reads; junctions and
// Windows symbolic links cannot be made under Wine 8, so they are not
// tested here (on Windows they carry the same attribute).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "container_builder.h"
#include "payload/directory.h"
#include "payload/reparse_guard.h"
#include "tests/support/machine.h"
#include "tests/support/unix_links.h"

namespace {

// The environment variables the check starts from, set for one test and
// put back afterwards.
class CKnownFolders {
 public:
  // Both old values are read before either variable is set, because the destructor has nothing
  // else to restore from. The object must outlive the calls under test, so each test declares it
  // first.
  CKnownFolders(const char* allUsers, const char* temp) {
    Save("ALLUSERSPROFILE", &allUsers_);
    Save("TEMP", &temp_);
    SetEnvironmentVariableA("ALLUSERSPROFILE", allUsers);
    SetEnvironmentVariableA("TEMP", temp);
  }
  ~CKnownFolders() {
    SetEnvironmentVariableA("ALLUSERSPROFILE", allUsers_.c_str());
    SetEnvironmentVariableA("TEMP", temp_.c_str());
  }

 private:
  static void Save(const char* name, std::string* value) {
    char text[MAX_PATH];
    // The call returns the length without the terminator on success, 0 for an unset variable and
    // the size needed when the buffer is too small, so only 1 to MAX_PATH - 1 means that text was
    // filled.
    DWORD length = GetEnvironmentVariableA(name, text, MAX_PATH);
    *value = length > 0 && length < MAX_PATH ? text : "";
  }
  std::string allUsers_, temp_;
};

bool SystemFolderEmpty() { return NamesInFolder(kLinksSystem).empty(); }

// The system folder must be empty before and after each test, so a call that wrote into it through
// a link fails the very test that made the call. gtest runs TearDown even when SetUp skipped or
// failed.
class UnixSymbolicLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD attributes = GetFileAttributesA((std::string(kLinksAllUsers) + "\\Orvelstane").c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so a missing folder would pass both flag tests
    // below; it has to be sorted out first.
    if (attributes == INVALID_FILE_ATTRIBUTES)
      GTEST_SKIP() << "no planted links: run through tests/support/with_unix_links.sh";
    ASSERT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    ASSERT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT) << "Wine no longer shows a Unix link as a reparse point";
    ASSERT_TRUE(SystemFolderEmpty());
  }
  void TearDown() override { EXPECT_TRUE(SystemFolderEmpty()) << "something was written through a link"; }
};

struct StartCase {
  const char* path;
  const char* start;  // "" for none
};

// A known folder matches only up to a backslash or the end of the path: C:\ProgramDataX is not
// below C:\ProgramData and falls back to C:\. Case is ignored, the answer takes the variable's
// spelling, and the trailing backslash of TEMP is dropped. A network path needs server and share,
// so \\server alone has no start.
TEST(ReparseCheckStart, IsTheKnownFolderThePathLiesInElseTheVolumeRoot) {
  CKnownFolders known("C:\\ProgramData", "C:\\users\\me\\Temp\\");
  const StartCase cases[] = {
      {"C:\\ProgramData\\Orvelstane\\Vantorel", "C:\\ProgramData"},
      {"c:\\programdata\\Orvelstane", "C:\\ProgramData"},
      {"C:\\ProgramData", "C:\\ProgramData"},
      {"C:\\ProgramDataX\\Orvelstane", "C:\\"},
      {"C:\\users\\me\\Temp\\Orvelstane\\Vantorel_Temp", "C:\\users\\me\\Temp"},
      {"D:\\Data\\Vantorel", "D:\\"},
      {"\\\\server\\share\\Vantorel", "\\\\server\\share\\"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"\\\\server", ""},
      {"Vantorel", ""},
      {"", ""},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.path);
    char start[MAX_PATH];
    // An expected "" doubles as the expected false, and the buffer must then hold an empty string,
    // not stay unset.
    EXPECT_EQ(c.start[0] != 0, ReparseCheckStart(c.path, start));
    EXPECT_STREQ(c.start, start);
  }
}

struct LinkCase {
  const char* label;
  std::string path;
  std::string found;  // "" when the path is free
};

// The start itself is exempt, so a TEMP that is a link passes, and so do parts that do not exist
// yet. On refusal the buffer names the link, not the whole path asked about.
TEST_F(UnixSymbolicLinks, EveryPartBelowTheStartIsCheckedDownToTheFile) {
  CKnownFolders known(kLinksAllUsers, kLinksTempLink);
  std::string allUsersLink = std::string(kLinksAllUsers) + "\\Orvelstane";
  std::string workLink = std::string(kLinksWork) + "\\workdir";
  const LinkCase cases[] = {
      {"the maker's folder is a link", allUsersLink + "\\Vantorel\\workdir\\serviceinfo", allUsersLink},
      {"the link itself", allUsersLink, allUsersLink},
      {"a payload folder in a typed work folder", workLink + "\\serviceinfo", workLink},
      {"a typed folder beside the link", std::string(kLinksWork) + "\\other\\serviceinfo", ""},
      {"below a TEMP that is a link itself", std::string(kLinksTempLink) + "\\Orvelstane\\Vantorel_Temp", ""},
      {"nothing there yet", std::string(kLinksReal) + "\\new\\deeper\\file.txt", ""},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.label);
    char found[MAX_PATH];
    EXPECT_EQ(c.found.empty(), FreeOfReparsePoints(c.path.c_str(), found));
    EXPECT_EQ(c.found, std::string(found));
  }
}

TEST_F(UnixSymbolicLinks, ASharedFolderIsNotMadeThroughALink) {
  CKnownFolders known(kLinksAllUsers, kLinksTempLink);
  char path[MAX_PATH];
  strcpy(path, kLinksAllUsers);
  strcat(path, "/Orvelstane/Vantorel/");
  // Cleared so that the error code checked below can only come from this call.
  SetLastError(0);
  EXPECT_FALSE(EnsureDirectoryPath(NULL, path, true));
  EXPECT_EQ(DWORD(ERROR_REPARSE_ATTRIBUTE_CONFLICT), GetLastError());
  EXPECT_EQ(std::string(kLinksAllUsers) + "\\Orvelstane\\Vantorel", std::string(path)) << "normalised all the same";

  // A plain folder (the install folder) is not the guard's to refuse.
  strcpy(path, kLinksWork);
  strcat(path, "\\workdir\\plain");
  EXPECT_TRUE(EnsureDirectoryPath(NULL, path, false));
  // Removal succeeds only for an existing, empty folder, so this also proves that the call above
  // really made it, and leaves nothing behind for later tests.
  EXPECT_TRUE(RemoveDirectoryA(path));
}

TEST_F(UnixSymbolicLinks, AContainerIsCheckedAtEveryPlaceItsFilesWouldTake) {
  CKnownFolders known(kLinksAllUsers, kLinksTemp2);
  ContainerBuilder links;
  links.AddPattern("D:\\pack\\readme.txt", "\\", 10, 1);
  links.AddPattern("D:\\pack\\serviceinfo", "\\workdir\\", 10, 2);
  std::vector<unsigned char> container = links.Build();
  std::string run = std::string(kLinksTemp2) + "\\Orvelstane\\Vantorel_Temp";
  char found[MAX_PATH];
  // The second file goes into workdir below the run folder, and that folder is the link. With a
  // count of 1 below, only the file placed directly in the run folder is looked at, and the same
  // container passes.
  EXPECT_FALSE(ContainerFreeOfReparsePoints(container.data(), 2, run.c_str(), found));
  EXPECT_EQ(run + "\\workdir", std::string(found));
  EXPECT_TRUE(ContainerFreeOfReparsePoints(container.data(), 1, run.c_str(), found)) << "the first file alone";
  EXPECT_TRUE(FileExists(run + "\\old.txt")) << "what an earlier run left stays";
}

}  // namespace
