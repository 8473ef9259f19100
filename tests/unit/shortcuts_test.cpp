// The all-users shortcuts, saved by CreateShortcuts through the prefix's real
// shell and loaded back field by field.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <string.h>

#include <string>
#include <vector>

#include "integration/removal_plan.h"
#include "integration/shortcuts.h"
#include "integration_fixture.h"
#include "shell/path_text.h"
#include "shell/state.h"
#include "tests/support/caller.h"
#include "tests/support/machine.h"

namespace {

// Spaces and Cyrillic letters, which the ANSI shell link interface must carry.
const char kInstallRoot[] = "C:\\Орвелстейн тест";
const char kInstallDir[] = "C:\\Орвелстейн тест\\Vantorel";
const char kProgram[] = "C:\\Орвелстейн тест\\Vantorel\\Vantorel.exe";

const char kNoDesktopText[] = "Невозможно определить путь до рабочего стола";
const char kDesktopLinkFailedText[] = "Невозможно создать ярлык на рабочем столе";
const char kNoProgramsText[] = "Невозможно определить путь до панели быстрого запуска";
const char kProgramsLinkFailedText[] = "Невозможно создать ярлык на панели быстрого запуска";

// Where the deep special folders of the bound tests are made.
const char kDeepRoot[] = "C:\\vdeep";

const char kUserShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The special folder as the installer asks for it, or "" when the shell
// cannot give it.
std::string SpecialFolder(int csidl) {
  char path[MAX_PATH] = "";
  if (FAILED(SHGetFolderPathA(NULL, csidl | CSIDL_FLAG_CREATE, NULL, SHGFP_TYPE_CURRENT, path))) return "";
  return path;
}

std::string DesktopLink() {
  return SpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + "\\Vantorel.lnk";
}

std::string MakersFolder() {
  return SpecialFolder(CSIDL_COMMON_PROGRAMS) + "\\Orvelstane";
}

// Windows XP has no maker's sub-folder in the programs menu.
std::string ProgramsLink() {
  return (SystemIsXp() ? SpecialFolder(CSIDL_COMMON_PROGRAMS) : MakersFolder()) + "\\Vantorel.lnk";
}

bool RemovePath(const std::string& path) {
  if (FolderExists(path)) return RemoveTree(path);
  DeleteFileA(path.c_str());
  return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

std::wstring Wide(const std::string& text) {
  wchar_t wide[MAX_PATH] = L"";
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, MAX_PATH);
  return wide;
}

// The fixed header at the start of every .lnk file.
struct LinkHeader {
  DWORD headerSize;
  CLSID linkClsid;
  DWORD linkFlags;
  DWORD fileAttributes;
  FILETIME times[3];
  DWORD fileSize;
  int iconIndex;
  DWORD showCommand;
  WORD hotkey;
  WORD reserved1;
  DWORD reserved2;
  DWORD reserved3;
};
static_assert(sizeof(LinkHeader) == 76, "the .lnk header is 76 bytes");

const DWORD kHasName = 0x04;       // a description follows
const DWORD kHasArguments = 0x20;  // arguments follow

// Wine's shell link object does not restore the show command when it loads
// a file (it always reports SW_SHOWNORMAL), so the saved header is read as
// well: it is what Windows reads.
void ExpectLinkHeader(const std::string& linkPath, Caller at = {}) {
  testing::ScopedTrace trace(at.file, at.line, "called here");
  LinkHeader header;
  memset(&header, 0xA5, sizeof header);
  HANDLE file = CreateFileA(linkPath.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD read = 0;
  BOOL ok = ReadFile(file, &header, sizeof header, &read, NULL);
  CloseHandle(file);
  ASSERT_TRUE(ok && read == sizeof header);
  EXPECT_EQ(sizeof header, header.headerSize);
  EXPECT_TRUE(IsEqualCLSID(CLSID_ShellLink, header.linkClsid));
  EXPECT_EQ(0u, header.linkFlags & (kHasName | kHasArguments)) << "flags 0x" << std::hex << header.linkFlags;
  EXPECT_EQ(0, header.iconIndex) << "icon index in the file";
  EXPECT_EQ((DWORD)SW_SHOWNORMAL, header.showCommand) << "show command in the file";
  EXPECT_EQ(0, header.hotkey) << "hotkey in the file";
}

// Loads a saved shortcut and compares every property the installer sets.
void ExpectShortcutToProgram(const std::string& linkPath, Caller at = {}) {
  testing::ScopedTrace trace(at.file, at.line, "called here");
  SCOPED_TRACE(linkPath);
  ASSERT_TRUE(FileExists(linkPath));
  ExpectLinkHeader(linkPath);
  IShellLinkA* link = NULL;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&link));
  IPersistFile* file = NULL;
  ASSERT_EQ(S_OK, link->QueryInterface(IID_IPersistFile, (void**)&file));
  HRESULT loaded = file->Load(Wide(linkPath).c_str(), STGM_READ);
  file->Release();
  if (loaded != S_OK) {
    link->Release();
    FAIL() << "Load: 0x" << std::hex << loaded;
  }

  char text[MAX_PATH];
  memset(text, '#', sizeof text);
  EXPECT_EQ(S_OK, link->GetPath(text, MAX_PATH, NULL, SLGP_RAWPATH));
  EXPECT_STREQ(kProgram, text) << "target";
  memset(text, '#', sizeof text);
  EXPECT_EQ(S_OK, link->GetArguments(text, MAX_PATH));
  EXPECT_STREQ("", text) << "arguments";
  memset(text, '#', sizeof text);
  EXPECT_EQ(S_OK, link->GetWorkingDirectory(text, MAX_PATH));
  EXPECT_STREQ(kInstallDir, text) << "working folder";
  memset(text, '#', sizeof text);
  int iconIndex = -1;
  EXPECT_EQ(S_OK, link->GetIconLocation(text, MAX_PATH, &iconIndex));
  EXPECT_STREQ(kProgram, text) << "icon file";
  EXPECT_EQ(0, iconIndex) << "icon index";
  int showCommand = -1;
  EXPECT_EQ(S_OK, link->GetShowCmd(&showCommand));
  EXPECT_EQ(SW_SHOWNORMAL, showCommand) << "show command";
  WORD hotkey = 0xFFFF;
  EXPECT_EQ(S_OK, link->GetHotkey(&hotkey));
  EXPECT_EQ(0, hotkey) << "hotkey";
  memset(text, '#', sizeof text);
  EXPECT_EQ(S_OK, link->GetDescription(text, MAX_PATH));
  EXPECT_STREQ("", text) << "description";
  link->Release();
}

class ShortcutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, CoInitializeEx(NULL, COINIT_APARTMENTTHREADED));
    SetArchitectureAsWinMain();
    ASSERT_NO_FATAL_FAILURE(RemoveScratch());
    // The worker makes the shortcuts once the program's files are written.
    CreateDirectoryA(kInstallRoot, NULL);
    CreateDirectoryA(kInstallDir, NULL);
    HANDLE program = CreateFileA(kProgram, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, program) << kProgram;
    CloseHandle(program);

    CopyPath(g_installDir, kInstallDir);
    g_wantDesktopLink = true;
    g_wantProgramsLink = true;
    g_desktopLinkPath[0] = 0;
    g_programsLinkPath[0] = 0;
    g_errorText[0] = 0;
  }

  void TearDown() override {
    ASSERT_NO_FATAL_FAILURE(RemoveScratch());
    CoUninitialize();
  }

  static void RemoveScratch() {
    // Without the folders the paths below would be relative to the drive's
    // root, and the clean-up would delete there.
    ASSERT_NE("", SpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY));
    ASSERT_NE("", SpecialFolder(CSIDL_COMMON_PROGRAMS));
    for (const std::string& link : {DesktopLink(), ProgramsLink()}) {
      ASSERT_TRUE(RemovePath(link));
      // A run that saves over a link keeps the one it replaces beside it
      // until the run's end drops it, which no test here reaches; left in
      // the shared desktop, it would be taken for what a later test's run
      // left behind.
      for (const std::string& kept : KeptFileNames(link)) ASSERT_TRUE(RemovePath(kept));
    }
    ASSERT_TRUE(RemovePath(MakersFolder()));
    ASSERT_TRUE(RemovePath(kInstallRoot));
    ASSERT_TRUE(RemovePath(kDeepRoot));
  }
};

TEST_F(ShortcutsTest, BothShortcutsPointAtTheProgram) {
  EXPECT_TRUE(CreateShortcuts());
  EXPECT_STREQ("", g_errorText);
  EXPECT_EQ(DesktopLink(), g_desktopLinkPath);
  EXPECT_EQ(ProgramsLink(), g_programsLinkPath);
  ExpectShortcutToProgram(DesktopLink());
  ExpectShortcutToProgram(ProgramsLink());
}

// Vista and later: the programs-menu shortcut goes into the maker's folder,
// made for it. XP: directly into the programs menu, and no folder is made.
// (The folder's grant to the Users group cannot be checked: Wine keeps no
// access lists on files.)
TEST_F(ShortcutsTest, MakersFolderFromVistaOnly) {
  g_wantDesktopLink = false;
  EXPECT_TRUE(CreateShortcuts());
  std::string programs = SpecialFolder(CSIDL_COMMON_PROGRAMS);
  if (SystemIsXp()) {
    EXPECT_EQ(programs + "\\Vantorel.lnk", g_programsLinkPath);
    EXPECT_FALSE(FolderExists(MakersFolder())) << MakersFolder();
  } else {
    EXPECT_EQ(programs + "\\Orvelstane\\Vantorel.lnk", g_programsLinkPath);
    EXPECT_TRUE(FolderExists(MakersFolder())) << MakersFolder();
  }
  EXPECT_TRUE(FileExists(g_programsLinkPath)) << g_programsLinkPath;
}

TEST_F(ShortcutsTest, NothingWantedNothingMade) {
  g_wantDesktopLink = false;
  g_wantProgramsLink = false;
  EXPECT_TRUE(CreateShortcuts());
  EXPECT_STREQ("", g_errorText);
  EXPECT_STREQ("", g_desktopLinkPath);
  EXPECT_STREQ("", g_programsLinkPath);
  EXPECT_FALSE(FileExists(DesktopLink())) << DesktopLink();
  EXPECT_FALSE(FileExists(ProgramsLink())) << ProgramsLink();
  EXPECT_FALSE(FolderExists(MakersFolder())) << MakersFolder();
}

// A second installation (a new process, so empty records) finds the
// shortcuts and the maker's folder in place and saves over them.
TEST_F(ShortcutsTest, SecondRunSavesAtTheSamePaths) {
  ASSERT_TRUE(CreateShortcuts());
  std::string firstDesktop = g_desktopLinkPath;
  std::string firstPrograms = g_programsLinkPath;
  g_desktopLinkPath[0] = 0;
  g_programsLinkPath[0] = 0;

  EXPECT_TRUE(CreateShortcuts());
  EXPECT_STREQ("", g_errorText);
  EXPECT_EQ(firstDesktop, g_desktopLinkPath);
  EXPECT_EQ(firstPrograms, g_programsLinkPath);
  ExpectShortcutToProgram(firstDesktop);
  ExpectShortcutToProgram(firstPrograms);
}

// A folder standing where a shortcut would be saved makes that save fail,
// as a read-only file or a locked one would on Windows. Neither failure
// stops the other shortcut; the last failure's text is the one kept.
struct BlockedCase {
  bool desktopBlocked;
  bool programsBlocked;
  const char* text;
};

const BlockedCase kBlockedCases[] = {
    {true, false, kDesktopLinkFailedText},
    {false, true, kProgramsLinkFailedText},
    {true, true, kProgramsLinkFailedText},
};

TEST_F(ShortcutsTest, BlockedSaveFailsAloneWithItsText) {
  for (const BlockedCase& c : kBlockedCases) {
    std::string label = std::string("desktop ") + (c.desktopBlocked ? "blocked" : "free") + ", programs " +
                        (c.programsBlocked ? "blocked" : "free");
    SCOPED_TRACE(label);
    RemovePath(DesktopLink());
    RemovePath(ProgramsLink());
    g_desktopLinkPath[0] = 0;
    g_programsLinkPath[0] = 0;
    g_errorText[0] = 0;
    if (c.desktopBlocked) {
      ASSERT_TRUE(CreateDirectoryA(DesktopLink().c_str(), NULL));
    }
    if (c.programsBlocked) {
      if (!SystemIsXp()) CreateDirectoryA(MakersFolder().c_str(), NULL);
      ASSERT_TRUE(CreateDirectoryA(ProgramsLink().c_str(), NULL));
    }

    EXPECT_FALSE(CreateShortcuts());
    EXPECT_STREQ(c.text, g_errorText);
    if (c.desktopBlocked) {
      EXPECT_STREQ("", g_desktopLinkPath);
      EXPECT_TRUE(FolderExists(DesktopLink()));
    } else {
      EXPECT_EQ(DesktopLink(), g_desktopLinkPath);
      ExpectShortcutToProgram(DesktopLink());
    }
    if (c.programsBlocked) {
      EXPECT_STREQ("", g_programsLinkPath);
      EXPECT_TRUE(FolderExists(ProgramsLink()));
    } else {
      EXPECT_EQ(ProgramsLink(), g_programsLinkPath);
      ExpectShortcutToProgram(ProgramsLink());
    }
  }
}

// Points one all-users shell folder elsewhere, as an administrator may: the
// shell reads "User Shell Folders" and copies what it found into "Shell
// Folders". Both values are put back on scope exit. (A test killed midway
// leaves the prefix's folder moved; the next fresh prefix is clean again.)
class ShellFolderOverride {
 public:
  ShellFolderOverride(const char* valueName, const std::string& path) : valueName_(valueName) {
    Save(kUserShellFolders, &userShellFolder_);
    Save(kShellFolders, &shellFolder_);
    HKEY key;
    ok_ = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUserShellFolders, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS;
    if (ok_) {
      ok_ = RegSetValueExA(key, valueName, 0, REG_SZ, (const BYTE*)path.c_str(), path.size() + 1) ==
            ERROR_SUCCESS;
      RegCloseKey(key);
    }
  }
  ~ShellFolderOverride() {
    Restore(kUserShellFolders, userShellFolder_);
    Restore(kShellFolders, shellFolder_);
  }
  ShellFolderOverride(const ShellFolderOverride&) = delete;
  ShellFolderOverride& operator=(const ShellFolderOverride&) = delete;
  bool ok() const { return ok_; }

 private:
  struct Saved {
    bool present = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
  };

  void Save(const char* keyPath, Saved* saved) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
    saved->data.resize(2048);
    DWORD bytes = saved->data.size();
    saved->present = RegQueryValueExA(key, valueName_, NULL, &saved->type, saved->data.data(), &bytes) ==
                     ERROR_SUCCESS;
    saved->data.resize(saved->present ? bytes : 0);
    RegCloseKey(key);
  }

  void Restore(const char* keyPath, const Saved& saved) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    LONG status = saved.present ? RegSetValueExA(key, valueName_, 0, saved.type, saved.data.data(),
                                                 saved.data.size())
                                : RegDeleteValueA(key, valueName_);
    if (saved.present && status != ERROR_SUCCESS)
      ADD_FAILURE() << "cannot restore " << keyPath << " [" << valueName_ << "]";
    RegCloseKey(key);
  }

  const char* valueName_;
  Saved userShellFolder_;
  Saved shellFolder_;
  bool ok_ = false;
};

// A special folder the shell cannot give (moved to a drive that does not
// exist, so it cannot be created): that shortcut fails with its own text,
// the other is still made.
struct MissingFolderCase {
  const char* valueName;
  int csidl;
  const char* text;
};

const MissingFolderCase kMissingFolderCases[] = {
    {"Common Desktop", CSIDL_COMMON_DESKTOPDIRECTORY, kNoDesktopText},
    {"Common Programs", CSIDL_COMMON_PROGRAMS, kNoProgramsText},
};

TEST_F(ShortcutsTest, MissingSpecialFolderFailsWithItsText) {
  ASSERT_EQ((UINT)DRIVE_NO_ROOT_DIR, GetDriveTypeA("Q:\\")) << "the prefix has a drive Q:";
  for (const MissingFolderCase& c : kMissingFolderCases) {
    SCOPED_TRACE(c.valueName);
    g_desktopLinkPath[0] = 0;
    g_programsLinkPath[0] = 0;
    g_errorText[0] = 0;
    bool desktopMissing = c.csidl == CSIDL_COMMON_DESKTOPDIRECTORY;
    // Taken before the folder moves.
    std::string otherLink = desktopMissing ? ProgramsLink() : DesktopLink();
    {
      ShellFolderOverride moved(c.valueName, "Q:\\Нет диска\\Vantorel");
      ASSERT_TRUE(moved.ok());
      ASSERT_EQ("", SpecialFolder(c.csidl)) << "the shell still gives the folder";

      EXPECT_FALSE(CreateShortcuts());
      EXPECT_STREQ(c.text, g_errorText);
    }
    EXPECT_STREQ("", desktopMissing ? g_desktopLinkPath : g_programsLinkPath);
    EXPECT_EQ(otherLink, desktopMissing ? g_programsLinkPath : g_desktopLinkPath);
    ExpectShortcutToProgram(otherLink);
    RemovePath(otherLink);
  }
}

// A folder path of exactly length characters beneath kDeepRoot.
std::string DeepFolder(size_t length) {
  std::string path = kDeepRoot;
  while (path.size() < length) {
    size_t left = length - path.size();
    path += "\\" + std::string(left > 50 ? 40 : left - 1, 'd');
  }
  return path;
}

// The shortcut path is joined within 130 wide characters, terminator
// included: "\Vantorel.lnk" (13) fits behind a folder of up to 116
// characters, "\Orvelstane\Vantorel.lnk" (24) behind one of up to 105. A
// deeper folder must not give a shortcut under a cut name (nor a maker's
// folder under one): that shortcut fails with its text and nothing is saved.
struct DeepCase {
  const char* valueName;
  int csidl;
  size_t length;
  bool savedFromVista;
  bool savedOnXp;
};

const DeepCase kDeepCases[] = {
    {"Common Desktop", CSIDL_COMMON_DESKTOPDIRECTORY, 116, true, true},
    {"Common Desktop", CSIDL_COMMON_DESKTOPDIRECTORY, 117, false, false},
    {"Common Desktop", CSIDL_COMMON_DESKTOPDIRECTORY, 140, false, false},  // the folder alone is too long
    {"Common Programs", CSIDL_COMMON_PROGRAMS, 105, true, true},
    {"Common Programs", CSIDL_COMMON_PROGRAMS, 106, false, true},  // the maker's folder fits, the name does not
    {"Common Programs", CSIDL_COMMON_PROGRAMS, 116, false, true},
    {"Common Programs", CSIDL_COMMON_PROGRAMS, 117, false, false},
    {"Common Programs", CSIDL_COMMON_PROGRAMS, 119, false, false},  // the maker's folder is cut too
};

TEST_F(ShortcutsTest, TooDeepSpecialFolderGivesNoCutShortcut) {
  bool xp = SystemIsXp();
  for (const DeepCase& c : kDeepCases) {
    std::string label = std::string(c.valueName) + ", " + std::to_string(c.length) + " characters";
    SCOPED_TRACE(label);
    ASSERT_TRUE(RemovePath(kDeepRoot));
    bool desktop = c.csidl == CSIDL_COMMON_DESKTOPDIRECTORY;
    g_wantDesktopLink = desktop;
    g_wantProgramsLink = !desktop;
    g_desktopLinkPath[0] = 0;
    g_programsLinkPath[0] = 0;
    g_errorText[0] = 0;
    const char* record = desktop ? g_desktopLinkPath : g_programsLinkPath;
    std::string folder = DeepFolder(c.length);
    ASSERT_EQ(c.length, folder.size());
    std::string link = folder + (desktop || xp ? "" : "\\Orvelstane") + "\\Vantorel.lnk";
    bool saved = xp ? c.savedOnXp : c.savedFromVista;
    bool result;
    {
      ShellFolderOverride moved(c.valueName, folder);
      ASSERT_TRUE(moved.ok());
      ASSERT_EQ(folder, SpecialFolder(c.csidl)) << "the shell does not give the moved folder";
      result = CreateShortcuts();
    }
    if (saved) {
      EXPECT_TRUE(result);
      EXPECT_STREQ("", g_errorText);
      EXPECT_EQ(link, record);
      EXPECT_TRUE(FileExists(link)) << link;
    } else {
      EXPECT_FALSE(result);
      EXPECT_STREQ(desktop ? kDesktopLinkFailedText : kProgramsLinkFailedText, g_errorText);
      EXPECT_STREQ("", record);
      for (const std::string& file : ListFilesBeneath(kDeepRoot)) ADD_FAILURE() << "saved anyway: " << file;
      // A complete maker's folder may be left; nothing under a cut name.
      for (const std::string& name : NamesInFolder(folder))
        EXPECT_EQ("Orvelstane", name) << "made beside the shortcut's place";
    }
  }
}

struct ConversionCase {
  const char* label;
  std::wstring wide;
  bool null;
  const char* ansi;
  int bytes;
};

// Code page 1251 (the prefix's ANSI code page): one byte per letter, and the
// count includes the terminator. The output is a MAX_PATH buffer: 259
// letters fit, 260 do not, and a failure leaves an empty text and 0.
TEST(WideToAnsi, ConvertsIntoAFixedBufferOrFailsWithAnEmptyText) {
  ASSERT_EQ(1251u, GetACP());
  const std::string longest(MAX_PATH - 1, 'x');
  const ConversionCase cases[] = {
      {"Cyrillic", L"Ярлык на рабочем столе", false, "Ярлык на рабочем столе", 23},
      {"path", L"C:\\users\\Public\\Desktop\\Vantorel.lnk", false, "C:\\users\\Public\\Desktop\\Vantorel.lnk", 37},
      {"empty", L"", false, "", 1},
      {"no text", L"", true, "", 0},
      {"259 letters, the most that fit", std::wstring(MAX_PATH - 1, L'x'), false, longest.c_str(), MAX_PATH},
      {"260 letters", std::wstring(MAX_PATH, L'x'), false, "", 0},
      {"far too long", std::wstring(4 * MAX_PATH, L'x'), false, "", 0},
      {"a letter 1251 lacks", L"C:\\\x4E2D\\Vantorel.lnk", false, "", 0},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.label);
    // A sentinel beyond the MAX_PATH bytes catches a write past the buffer.
    char out[MAX_PATH + 16];
    memset(out, '#', sizeof(out));
    int bytes = -1;
    EXPECT_EQ(c.bytes > 0, WideToAnsi(c.null ? NULL : c.wide.c_str(), out, &bytes));
    EXPECT_EQ(c.bytes, bytes);
    EXPECT_STREQ(c.ansi, out);
    for (size_t i = MAX_PATH; i < sizeof(out); ++i) ASSERT_EQ('#', out[i]) << "written past the buffer at " << i;
  }
}

}  // namespace
