// Tests of Uninstall.exe, run under Wine without the installer: each test
// lays out an installed state by hand (the listed files in an install folder
// with blanks in its path and in a work folder, "workpath", two shortcut
// files, the uninstall entry and the file-type keys), runs the real
// Uninstall.exe from the install folder and looks at what is left.
//
// Arguments: <Uninstall.exe> [<the build's file list>]
//
// The worker's copy is deleted only at the next restart. The tests here
// check that it is scheduled (PendingFileRenameOperations); the deletion
// itself is shown by restart_deletes_worker_copy.sh, which has this program
// record the copy (environment variable DEMO_WORKER_COPY_RECORD names the
// file to record it in; the copy is then not cleaned up) and then ends the
// Wine session.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "demo/tests/demo_test_support.h"
#include "demo/common/install_paths.h"
#include "demo/uninstaller/file_list.h"
#include "demo/uninstaller/relocation.h"
#include "demo/uninstaller/uninstaller_resources.h"
#include "integration/installation_record.h"
#include "payload/workpath.h"
#include "shell/platform_text.h"
#include "tests/support/canary_names.h"
#include "tests/support/test_outcome.h"
#include "tests/support/unix_links.h"

namespace {

std::string g_uninstaller;
std::string g_buildListPath;
std::string g_embeddedList;
std::vector<ListedFile> g_listed;

const char kEntryKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantorel";
const char kCaption[] = "Удаление Vantorel";
const char kDoneText[] = "Vantorel удалён с компьютера.";
const DWORD kRunMs = 30000;

bool ReadEmbeddedList(const std::string& exe, std::string* text) {
  HMODULE module = LoadLibraryExA(exe.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return false;
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(IDR_FILE_LIST), RT_RCDATA);
  HGLOBAL loaded = found ? LoadResource(module, found) : NULL;
  const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : NULL;
  if (data) text->assign(data, SizeofResource(module, found));
  FreeLibrary(module);
  return data != NULL;
}

std::string CommonFolder(int csidl) {
  char path[MAX_PATH];
  path[0] = 0;
  SHGetFolderPathA(NULL, csidl | CSIDL_FLAG_CREATE, NULL, SHGFP_TYPE_CURRENT, path);
  return path;
}

// The workers' copies: "Uninstall.exe" in the folders below TEMP that the
// starters made for them.
std::vector<std::string> WorkerCopies() {
  std::vector<std::string> copies;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((TemporaryFolder() + "VantorelUninstall-*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return copies;
  do {
    std::string copy = TemporaryFolder() + found.cFileName + "\\Uninstall.exe";
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && FileExists(copy)) copies.push_back(copy);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return copies;
}

std::string PendingRenames() {
  HKEY key;
  std::string text;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return text;
  DWORD size = 0;
  if (RegQueryValueExA(key, "PendingFileRenameOperations", NULL, NULL, NULL, &size) == ERROR_SUCCESS && size > 0) {
    std::vector<char> data(size);
    RegQueryValueExA(key, "PendingFileRenameOperations", NULL, NULL, reinterpret_cast<BYTE*>(&data[0]), &size);
    for (DWORD i = 0; i < size; ++i) text.push_back(data[i] ? data[i] : '|');
  }
  RegCloseKey(key);
  return text;
}

// ---------------------------------------------------------------- the list

TEST(EmbeddedFileList, HoldsTheBuildsListAndTheFixedPrograms) {
  ASSERT_FALSE(g_embeddedList.empty()) << "no RCDATA " << IDR_FILE_LIST << " in " << g_uninstaller;
  if (!g_buildListPath.empty()) {
    EXPECT_EQ(ReadFileText(g_buildListPath), g_embeddedList) << "Uninstall.exe embeds a stale list";
  }
  bool app = false, uninstaller = false, serviceInfo = false;
  for (size_t i = 0; i < g_listed.size(); ++i) {
    const ListedFile& file = g_listed[i];
    app = app || (!file.inWorkFolder && file.relativePath == "Vantorel.exe");
    uninstaller = uninstaller || (!file.inWorkFolder && file.relativePath == "Uninstall.exe");
    serviceInfo = serviceInfo || (file.inWorkFolder && file.relativePath == "workdir\\serviceinfo");
  }
  EXPECT_TRUE(app);
  EXPECT_TRUE(uninstaller);
  EXPECT_TRUE(serviceInfo);
}

struct ListCase {
  const char* label;
  std::string text;
  bool accepted;
};

TEST(EmbeddedFileList, RefusesAnyLineThatCouldNameAFileOutsideItsFolder) {
  const ListCase cases[] = {
      {"plain", "A\tVantorel.exe\n", true},
      {"CR LF, no final line end", "A\ttools\\vq_list.sh\r\nW\tworkdir\\serviceinfo", true},
      {"Cyrillic name in 1251", "A\tdocs\\ru\\\xD0\xF3\xEA.txt\n", true},
      {"blank lines between", "A\ta.txt\n\n\r\nW\tb.txt\n", true},
      {"empty list", "", false},
      {"only blank lines", "\n\r\n", false},
      {"parent part", "A\t..\\evil.txt\n", false},
      {"parent part deeper", "A\ttools\\..\\..\\evil.txt\n", false},
      {"dot part", "A\t.\\x.dll\n", false},
      {"leading backslash", "A\t\\Windows\\x.dll\n", false},
      {"drive", "A\tC:\\x.dll\n", false},
      {"stream name", "A\tx.dll:stream\n", false},
      {"empty part", "W\tworkdir\\\\serviceinfo\n", false},
      {"trailing backslash", "A\ttools\\\n", false},
      {"forward slash", "A\ttools/x.sh\n", false},
      {"unknown container", "X\tfile.txt\n", false},
      {"no tab", "A file.txt\n", false},
      {"no path", "A\t\n", false},
      {"one bad line among good ones", "A\ta.txt\nA\t..\\b.txt\nW\tc.txt\n", false},
      {"zero inside", std::string("A\tab\0c.txt\n", 11), false},
      {"path of 260 characters", "A\t" + std::string(260, 'x') + "\n", false},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    std::vector<ListedFile> files;
    EXPECT_EQ(cases[i].accepted, ParseFileList(cases[i].text.data(), cases[i].text.size(), &files))
        << cases[i].label;
  }

  std::string text = "A\ttools\\vq_list.sh\r\nW\tworkdir\\serviceinfo\n";
  std::vector<ListedFile> files;
  ASSERT_TRUE(ParseFileList(text.data(), text.size(), &files));
  ASSERT_EQ(2u, files.size());
  EXPECT_FALSE(files[0].inWorkFolder);
  EXPECT_EQ("tools\\vq_list.sh", files[0].relativePath);
  EXPECT_TRUE(files[1].inWorkFolder);
  EXPECT_EQ("workdir\\serviceinfo", files[1].relativePath);
}

// ---------------------------------------------------------------- runs

class UninstallerRun : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = "C:\\Vantorel Uninstall Test";
    installDir_ = root_ + "\\Program Files\\Orvelstane\\Vantorel";
    workDir_ = root_ + "\\Common Data\\Orvelstane\\Vantorel";
    otherDir_ = root_ + "\\Second Copy\\Orvelstane\\Vantorel";
    desktopLink_ = CommonFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + "\\Vantorel.lnk";
    programsFolder_ = CommonFolder(CSIDL_COMMON_PROGRAMS) + "\\Orvelstane";
    programsLink_ = programsFolder_ + "\\Vantorel.lnk";
    report_ = TemporaryFolder() + "vantorel_uninstall_report.txt";
    CleanUp();
    SetEnvironmentVariableA("VANTOREL_UNINSTALL_REPORT", report_.c_str());
  }

  void TearDown() override { CleanUp(); }

  void CleanUp() {
    RemoveTree(root_);
    DeleteFileA(desktopLink_.c_str());
    DeleteFileA(programsLink_.c_str());
    RemoveDirectoryA(programsFolder_.c_str());
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, kEntryKey);
    if (InstallerView() != 0) DeleteRegistryTree(HKEY_LOCAL_MACHINE, kEntryKey, KEY_WOW64_32KEY);
    DeleteRegistryTree(HKEY_CLASSES_ROOT, ".qvp");
    DeleteRegistryTree(HKEY_CLASSES_ROOT, "Applications\\Vantorel.exe");
    DeleteRegistryTree(HKEY_CLASSES_ROOT, "qvl");
    DeleteFileA(report_.c_str());
    // The workers' copies: their processes end right after the report.
    std::vector<std::string> copies = WorkerCopies();
    char record[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("DEMO_WORKER_COPY_RECORD", record, sizeof(record));
    if (length > 0 && length < sizeof(record)) {
      std::string names;
      for (size_t i = 0; i < copies.size(); ++i) names += copies[i] + "\n";
      if (!copies.empty()) WriteFileText(record, names);
      return;
    }
    for (size_t i = 0; i < copies.size(); ++i) {
      for (int attempt = 0; attempt < 50 && !DeleteFileA(copies[i].c_str()); ++attempt) Sleep(100);
      RemoveDirectoryA(ParentOf(copies[i]).c_str());
    }
  }

  std::string InstallPath(const std::string& relative) const { return installDir_ + "\\" + relative; }
  std::string ListedPath(const ListedFile& file) const {
    return (file.inWorkFolder ? workDir_ : installDir_) + "\\" + file.relativePath;
  }

  // The files of both containers, the real Uninstall.exe among them, and
  // "workpath" made by the installer's own rule.
  void LayOutFiles() {
    for (size_t i = 0; i < g_listed.size(); ++i) {
      WriteFileText(ListedPath(g_listed[i]), "payload: " + g_listed[i].relativePath);
    }
    MakeFolders(installDir_);
    ASSERT_TRUE(CopyFileA(g_uninstaller.c_str(), InstallPath("Uninstall.exe").c_str(), FALSE));
    char text[MAX_PATH];
    MakeWorkpathText(installDir_.c_str(), workDir_.c_str(), text);
    WriteFileText(InstallPath("workpath"), text);
  }

  void WriteShortcuts() {
    WriteFileText(desktopLink_, "shortcut");
    WriteFileText(programsLink_, "shortcut");
  }

  void WriteEntry(const std::string& location, const std::string& tableShortcut, const std::string& panelShortcut,
                  REGSAM view = InstallerView()) {
    SetRegistryText(HKEY_LOCAL_MACHINE, kEntryKey, "DisplayName", "Орвелстейн Дравенлин", view);
    SetRegistryText(HKEY_LOCAL_MACHINE, kEntryKey, "InstallLocation", location, view);
    SetRegistryText(HKEY_LOCAL_MACHINE, kEntryKey, "UninstallString", "\"" + location + "\\Uninstall.exe\"", view);
    SetRegistryText(HKEY_LOCAL_MACHINE, kEntryKey, "TableShortcut", tableShortcut, view);
    SetRegistryText(HKEY_LOCAL_MACHINE, kEntryKey, "PanelShortcut", panelShortcut, view);
  }

  static void WriteApplicationKeys(const std::string& folder) {
    std::string program = folder + "\\Vantorel.exe";
    SetRegistryText(HKEY_CLASSES_ROOT, ".qvp", "", "Applications\\Vantorel.exe");
    SetRegistryText(HKEY_CLASSES_ROOT, ".qvp", "Content Type", "application/package");
    SetRegistryText(HKEY_CLASSES_ROOT, ".qvp", "PerceivedType", "package");
    CreateRegistryKey(HKEY_CLASSES_ROOT, ".qvp\\OpenWithList\\Vantorel.exe");
    SetRegistryText(HKEY_CLASSES_ROOT, "Applications\\Vantorel.exe\\shell\\open\\command", "",
                    "\"" + program + "\" \"%1\"");
  }

  static void WriteClassKeys(const std::string& folder) {
    std::string program = folder + "\\Vantorel.exe";
    SetRegistryText(HKEY_CLASSES_ROOT, "qvl\\shell\\open\\command", "", "\"" + program + "\" \"%1\"");
    SetRegistryText(HKEY_CLASSES_ROOT, "qvl\\DefaultIcon", "", program + ",0");
  }

  void LayOutInstallation() {
    LayOutFiles();
    WriteShortcuts();
    WriteEntry(installDir_, desktopLink_, programsLink_);
    WriteApplicationKeys(installDir_);
    WriteClassKeys(installDir_);
  }

  // Runs Uninstall.exe /quiet from the install folder, then waits for the
  // worker's report, which it writes after its last step.
  DWORD RunQuiet(const std::string& exe) {
    CStartedProgram starter("\"" + exe + "\" /quiet");
    EXPECT_TRUE(starter.started()) << exe;
    DWORD code = starter.WaitExit(kRunMs);
    EXPECT_NE(kStillRunning, code) << "the starter did not end";
    EXPECT_TRUE(WaitForFile(report_, kRunMs)) << "no report from the worker";
    reportText_ = ReadFileText(report_);
    return code;
  }
  DWORD RunQuiet() { return RunQuiet(InstallPath("Uninstall.exe")); }

  void ExpectListedFilesGone() {
    for (size_t i = 0; i < g_listed.size(); ++i) EXPECT_FALSE(FileExists(ListedPath(g_listed[i]))) << ListedPath(g_listed[i]);
  }

  void ExpectListedFilesPresent() {
    for (size_t i = 0; i < g_listed.size(); ++i) EXPECT_TRUE(FileExists(ListedPath(g_listed[i]))) << ListedPath(g_listed[i]);
  }

  void ExpectFileTypeKeysGone() {
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, ".qvp"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "Applications\\Vantorel.exe"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "qvl"));
  }

  std::string root_, installDir_, workDir_, otherDir_;
  std::string desktopLink_, programsFolder_, programsLink_;
  std::string report_, reportText_;
};

// Where the work folder lies decides both the "workpath" text and which
// folders become empty; every placement must leave nothing behind.
struct Placement {
  const char* label;
  const char* workBelowRoot;  // the work folder beneath the test's root folder
};

void PrintTo(const Placement& p, std::ostream* out) { *out << p.label; }

class UninstallerPlacement : public UninstallerRun, public ::testing::WithParamInterface<Placement> {};

TEST_P(UninstallerPlacement, RemovesEverythingTheInstallationWrote) {
  workDir_ = root_ + GetParam().workBelowRoot;
  LayOutInstallation();
  std::vector<std::string> copiesBefore = WorkerCopies();

  EXPECT_EQ(0u, RunQuiet()) << reportText_;

  EXPECT_EQ(0u, reportText_.find("exit=0\r\n")) << reportText_;
  EXPECT_NE(std::string::npos, reportText_.find(kDoneText)) << reportText_;
  EXPECT_FALSE(FileExists(InstallPath("Uninstall.exe"))) << "the original uninstaller stayed";
  ExpectListedFilesGone();
  EXPECT_FALSE(FileExists(InstallPath("workpath")));
  EXPECT_FALSE(FolderExists(installDir_));
  EXPECT_FALSE(FolderExists(workDir_));
  EXPECT_FALSE(FolderExists(root_ + "\\Program Files\\Orvelstane")) << "the maker's folder, left empty";
  EXPECT_TRUE(FolderExists(root_ + "\\Program Files")) << "a folder the installation did not make";
  EXPECT_FALSE(FileExists(desktopLink_));
  EXPECT_FALSE(FileExists(programsLink_));
  EXPECT_FALSE(FolderExists(programsFolder_));
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
  ExpectFileTypeKeysGone();

  // The worker ran from a copy in a folder of its own below the temporary
  // folder, and the copy and then its folder are scheduled for deletion at
  // the next restart.
  std::vector<std::string> copiesAfter = WorkerCopies();
  ASSERT_EQ(copiesBefore.size() + 1, copiesAfter.size());
  std::string copy;
  for (size_t i = 0; i < copiesAfter.size(); ++i) {
    bool known = false;
    for (size_t j = 0; j < copiesBefore.size(); ++j) known = known || copiesBefore[j] == copiesAfter[i];
    if (!known) copy = copiesAfter[i];
  }
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(TemporaryFolder(), ParentOf(ParentOf(copy)) + "\\");
  std::string pending = PendingRenames();
  size_t fileAt = pending.find(PathFindFileName1251(ParentOf(copy).c_str()) + std::string("\\Uninstall.exe"));
  size_t folderAt = pending.find(PathFindFileName1251(ParentOf(copy).c_str()) + std::string("|"), fileAt);
  EXPECT_NE(std::string::npos, fileAt) << "the copy is not scheduled: " << pending;
  EXPECT_NE(std::string::npos, folderAt) << "its folder is not scheduled after it: " << pending;
}

INSTANTIATE_TEST_SUITE_P(
    WorkFolder, UninstallerPlacement,
    ::testing::Values(Placement{"elsewhere", "\\Common Data\\Orvelstane\\Vantorel"},
                      Placement{"the install folder itself", "\\Program Files\\Orvelstane\\Vantorel"},
                      Placement{"inside the install folder", "\\Program Files\\Orvelstane\\Vantorel\\data"},
                      Placement{"beside it, its name extended", "\\Program Files\\Orvelstane\\Vantorel Data"}),
    [](const ::testing::TestParamInfo<Placement>& info) {
      std::string name;
      for (const char* at = info.param.label; *at; ++at) name += isalnum(static_cast<unsigned char>(*at)) ? *at : '_';
      return name;
    });

TEST_F(UninstallerRun, KeepsUsersFilesAndTheirFolders) {
  LayOutInstallation();
  std::string listedSubfolder;
  for (size_t i = 0; i < g_listed.size() && listedSubfolder.empty(); ++i) {
    if (!g_listed[i].inWorkFolder && g_listed[i].relativePath.find('\\') != std::string::npos)
      listedSubfolder = ParentOf(InstallPath(g_listed[i].relativePath));
  }
  ASSERT_FALSE(listedSubfolder.empty()) << "the list has no file in a sub-folder of the install folder";
  const std::string userFiles[] = {
      listedSubfolder + "\\my notes.txt",
      InstallPath("My Projects\\project.qvp"),
      workDir_ + "\\workdir\\local settings.txt",
  };
  for (size_t i = 0; i < 3; ++i) WriteFileText(userFiles[i], "the user's");

  EXPECT_EQ(0u, RunQuiet()) << reportText_;

  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ("the user's", ReadFileText(userFiles[i])) << userFiles[i];
  }
  ExpectListedFilesGone();
  EXPECT_FALSE(FileExists(InstallPath("Uninstall.exe")));
  EXPECT_FALSE(FileExists(InstallPath("workpath")));
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
  // Every other listed sub-folder became empty and went.
  for (size_t i = 0; i < g_listed.size(); ++i) {
    std::string folder = ParentOf(ListedPath(g_listed[i]));
    bool holdsUserFile = folder == listedSubfolder || folder == workDir_ + "\\workdir" ||
                         folder == installDir_ || folder == workDir_;
    if (!holdsUserFile) {
      EXPECT_FALSE(FolderExists(folder)) << folder;
    }
  }
  EXPECT_NE(std::string::npos, reportText_.find(installDir_)) << "the final text names the folder that stayed";
  EXPECT_NE(std::string::npos, reportText_.find(workDir_)) << reportText_;
}

// Each group of file-type keys belongs to the installation that its command
// starts; the other group is another installation's and must stay whole.
struct KeyOwners {
  const char* label;
  bool applicationKeysOurs;
  bool classKeysOurs;
};

void PrintTo(const KeyOwners& k, std::ostream* out) { *out << k.label; }

class UninstallerKeyOwners : public UninstallerRun, public ::testing::WithParamInterface<KeyOwners> {};

TEST_P(UninstallerKeyOwners, RemovesOnlyTheGroupThatStartsThisInstallation) {
  LayOutFiles();
  WriteShortcuts();
  WriteEntry(installDir_, desktopLink_, programsLink_);
  WriteApplicationKeys(GetParam().applicationKeysOurs ? installDir_ : otherDir_);
  WriteClassKeys(GetParam().classKeysOurs ? installDir_ : otherDir_);

  EXPECT_EQ(0u, RunQuiet()) << reportText_;

  std::string value;
  if (GetParam().applicationKeysOurs) {
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, ".qvp"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "Applications\\Vantorel.exe"));
  } else {
    EXPECT_TRUE(ReadRegistryText(HKEY_CLASSES_ROOT, ".qvp", "", &value));
    EXPECT_EQ("Applications\\Vantorel.exe", value);
    EXPECT_TRUE(RegistryValueExists(HKEY_CLASSES_ROOT, ".qvp", "Content Type"));
    EXPECT_TRUE(RegistryValueExists(HKEY_CLASSES_ROOT, ".qvp", "PerceivedType"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, ".qvp\\OpenWithList\\Vantorel.exe"));
    EXPECT_TRUE(ReadRegistryText(HKEY_CLASSES_ROOT, "Applications\\Vantorel.exe\\shell\\open\\command", "", &value));
    EXPECT_EQ("\"" + otherDir_ + "\\Vantorel.exe\" \"%1\"", value);
  }
  if (GetParam().classKeysOurs) {
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "qvl"));
  } else {
    EXPECT_TRUE(ReadRegistryText(HKEY_CLASSES_ROOT, "qvl\\shell\\open\\command", "", &value));
    EXPECT_EQ("\"" + otherDir_ + "\\Vantorel.exe\" \"%1\"", value);
    EXPECT_TRUE(ReadRegistryText(HKEY_CLASSES_ROOT, "qvl\\DefaultIcon", "", &value));
    EXPECT_EQ(otherDir_ + "\\Vantorel.exe,0", value);
  }
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
}

INSTANTIATE_TEST_SUITE_P(FileTypes, UninstallerKeyOwners,
                         ::testing::Values(KeyOwners{"qvl_ours_application_elsewhere", false, true},
                                           KeyOwners{"application_ours_qvl_elsewhere", true, false}),
                         [](const ::testing::TestParamInfo<KeyOwners>& info) { return std::string(info.param.label); });

TEST_F(UninstallerRun, LeavesValuesAndKeysOfOtherProgramsBeneathTheFileTypes) {
  LayOutInstallation();
  CreateRegistryKey(HKEY_CLASSES_ROOT, ".qvp\\OpenWithList\\Other.exe");
  SetRegistryText(HKEY_CLASSES_ROOT, ".qvp", "OtherValue", "kept");
  SetRegistryText(HKEY_CLASSES_ROOT, "Applications\\Vantorel.exe\\SupportedTypes", ".qvp", "");
  SetRegistryText(HKEY_CLASSES_ROOT, "qvl\\shell\\edit\\command", "", "notepad.exe \"%1\"");

  EXPECT_EQ(0u, RunQuiet()) << reportText_;

  std::string value;
  EXPECT_FALSE(RegistryValueExists(HKEY_CLASSES_ROOT, ".qvp", ""));
  EXPECT_FALSE(RegistryValueExists(HKEY_CLASSES_ROOT, ".qvp", "Content Type"));
  EXPECT_FALSE(RegistryValueExists(HKEY_CLASSES_ROOT, ".qvp", "PerceivedType"));
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, ".qvp\\OpenWithList\\Vantorel.exe"));
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, ".qvp\\OpenWithList\\Other.exe"));
  EXPECT_TRUE(ReadRegistryText(HKEY_CLASSES_ROOT, ".qvp", "OtherValue", &value));
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "Applications\\Vantorel.exe\\shell"));
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "Applications\\Vantorel.exe\\SupportedTypes"));
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "qvl\\shell\\open"));
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "qvl\\DefaultIcon"));
  EXPECT_TRUE(ReadRegistryText(HKEY_CLASSES_ROOT, "qvl\\shell\\edit\\command", "", &value));
  EXPECT_EQ("notepad.exe \"%1\"", value);
}

TEST_F(UninstallerRun, AFileInUseStaysIsReportedAndASecondRunFinishes) {
  LayOutInstallation();
  std::string held;
  for (size_t i = 0; i < g_listed.size() && held.empty(); ++i) {
    if (!g_listed[i].inWorkFolder && g_listed[i].relativePath != "Uninstall.exe") held = ListedPath(g_listed[i]);
  }
  ASSERT_FALSE(held.empty());
  HANDLE holder = CreateFileA(held.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  ASSERT_NE(INVALID_HANDLE_VALUE, holder);

  EXPECT_EQ(1u, RunQuiet()) << reportText_;
  CloseHandle(holder);

  EXPECT_EQ(0u, reportText_.find("exit=1\r\n")) << reportText_;
  EXPECT_NE(std::string::npos, reportText_.find(held)) << reportText_;
  EXPECT_TRUE(FileExists(held));
  for (size_t i = 0; i < g_listed.size(); ++i) {
    std::string path = ListedPath(g_listed[i]);
    if (path != held && path != InstallPath("Uninstall.exe")) {
      EXPECT_FALSE(FileExists(path)) << path;
    }
  }
  // What a second run needs stays: the uninstaller, "workpath", the entry.
  EXPECT_TRUE(FileExists(InstallPath("Uninstall.exe")));
  EXPECT_TRUE(FileExists(InstallPath("workpath")));
  EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
  EXPECT_FALSE(FileExists(desktopLink_));
  ExpectFileTypeKeysGone();

  DeleteFileA(report_.c_str());
  EXPECT_EQ(0u, RunQuiet()) << reportText_;
  EXPECT_FALSE(FileExists(held));
  EXPECT_FALSE(FolderExists(installDir_));
  EXPECT_FALSE(FolderExists(workDir_));
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
}

// Without "workpath" the work data cannot be found: the rest goes, and the
// result says that something may have stayed.
TEST_F(UninstallerRun, WithoutWorkpathTheRestGoesAndTheResultSaysSo) {
  LayOutInstallation();
  ASSERT_TRUE(DeleteFileA(InstallPath("workpath").c_str()));

  EXPECT_EQ(1u, RunQuiet()) << reportText_;

  EXPECT_NE(std::string::npos, reportText_.find("Рабочая папка Vantorel не найдена")) << reportText_;
  for (size_t i = 0; i < g_listed.size(); ++i) {
    EXPECT_EQ(g_listed[i].inWorkFolder, FileExists(ListedPath(g_listed[i]))) << ListedPath(g_listed[i]);
  }
  EXPECT_FALSE(FolderExists(installDir_));
  EXPECT_FALSE(FileExists(desktopLink_));
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
  ExpectFileTypeKeysGone();
}

// A later installation into another folder rewrote the entry: it, and the
// shortcuts it records, belong to that installation now.
TEST_F(UninstallerRun, AnEntryNamingAnotherFolderStaysWithItsShortcuts) {
  LayOutFiles();
  WriteShortcuts();
  WriteEntry(otherDir_, desktopLink_, programsLink_);
  WriteApplicationKeys(otherDir_);
  WriteClassKeys(otherDir_);

  EXPECT_EQ(0u, RunQuiet()) << reportText_;

  ExpectListedFilesGone();
  EXPECT_FALSE(FolderExists(installDir_));
  std::string location;
  EXPECT_TRUE(ReadRegistryText(HKEY_LOCAL_MACHINE, kEntryKey, "InstallLocation", &location));
  EXPECT_EQ(otherDir_, location);
  EXPECT_TRUE(FileExists(desktopLink_));
  EXPECT_TRUE(FileExists(programsLink_));
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, ".qvp"));
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "qvl\\shell\\open\\command"));
}

// On a 64-bit system the installer writes the 64-bit view only; an entry in
// the 32-bit view is not this installation's.
TEST_F(UninstallerRun, AnEntryInThe32BitViewIsNotRead) {
  if (InstallerView() == 0) GTEST_SKIP() << "a 32-bit system has one view only";
  LayOutFiles();
  WriteShortcuts();
  WriteEntry(installDir_, desktopLink_, programsLink_, KEY_WOW64_32KEY);

  EXPECT_EQ(0u, RunQuiet()) << reportText_;

  ExpectListedFilesGone();
  EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey, KEY_WOW64_32KEY));
  EXPECT_TRUE(FileExists(desktopLink_));
  EXPECT_TRUE(FileExists(programsLink_));
}

// A shortcut value is taken for a shortcut only when it names Vantorel.lnk
// in a folder the installer puts one: a user's file, or a Vantorel.lnk of
// somebody else's elsewhere, stays.
TEST_F(UninstallerRun, AShortcutValueNamingAnotherFileIsNotDeleted) {
  LayOutFiles();
  std::string important = root_ + "\\Desktop\\important.txt";
  WriteFileText(important, "keep");
  std::string elsewhere = root_ + "\\Tools\\Vantorel.lnk";
  WriteFileText(elsewhere, "a user's shortcut");
  WriteEntry(installDir_, important, elsewhere);

  EXPECT_EQ(0u, RunQuiet()) << reportText_;

  ExpectListedFilesGone();
  EXPECT_EQ("keep", ReadFileText(important));
  EXPECT_EQ("a user's shortcut", ReadFileText(elsewhere));
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
}

// Windows XP: the programs-menu shortcut lies in the menu itself, which
// stays even when the shortcut was its last file.
TEST_F(UninstallerRun, AShortcutDirectlyInTheProgramsMenuGoesAndTheMenuStays) {
  LayOutFiles();
  std::string programs = CommonFolder(CSIDL_COMMON_PROGRAMS);
  std::string xpLink = programs + "\\Vantorel.lnk";
  WriteFileText(xpLink, "shortcut");
  WriteEntry(installDir_, "", xpLink);

  EXPECT_EQ(0u, RunQuiet()) << reportText_;

  bool gone = !FileExists(xpLink);
  DeleteFileA(xpLink.c_str());
  EXPECT_TRUE(gone);
  EXPECT_TRUE(FolderExists(programs));
}

TEST_F(UninstallerRun, ARelativeShortcutValueIsNotDeleted) {
  LayOutFiles();
  std::string relative = TemporaryFolder() + "Vantorel.lnk";  // the worker's current folder
  WriteFileText(relative, "keep");
  WriteEntry(installDir_, "", "Vantorel.lnk");

  EXPECT_EQ(0u, RunQuiet()) << reportText_;
  bool kept = FileExists(relative);
  DeleteFileA(relative.c_str());

  ExpectListedFilesGone();
  EXPECT_TRUE(kept);
}

TEST_F(UninstallerRun, AFolderWithoutAnInstallationIsLeftAlone) {
  std::string folder = root_ + "\\Downloads";
  MakeFolders(folder);
  ASSERT_TRUE(CopyFileA(g_uninstaller.c_str(), (folder + "\\Uninstall.exe").c_str(), FALSE));
  WriteFileText(folder + "\\Vantorel.exe", "not installed");
  WriteEntry(otherDir_, desktopLink_, programsLink_);
  std::vector<std::string> copiesBefore = WorkerCopies();

  EXPECT_EQ(2u, RunQuiet(folder + "\\Uninstall.exe")) << reportText_;

  EXPECT_TRUE(FileExists(folder + "\\Vantorel.exe"));
  EXPECT_TRUE(FileExists(folder + "\\Uninstall.exe"));
  EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
  EXPECT_NE(std::string::npos, reportText_.find("нет установленного Vantorel")) << reportText_;
  EXPECT_EQ(copiesBefore.size(), WorkerCopies().size()) << "no copy is made when there is nothing to remove";
}

TEST_F(UninstallerRun, AsksFirstAndAnswerNoChangesNothing) {
  LayOutInstallation();
  std::vector<std::string> copiesBefore = WorkerCopies();
  CStartedProgram starter("\"" + InstallPath("Uninstall.exe") + "\"");
  ASSERT_TRUE(starter.started());

  HWND question = WaitForMessageBox(kCaption, starter.id(), 0, kRunMs);
  ASSERT_TRUE(question != NULL) << "no question";
  EXPECT_EQ("Удалить Vantorel и все его компоненты?", MessageBoxText(question));
  ASSERT_TRUE(GetDlgItem(question, IDYES) != NULL && GetDlgItem(question, IDNO) != NULL);
  PressButton(question, IDNO);

  EXPECT_EQ(4u, starter.WaitExit(kRunMs));
  ExpectListedFilesPresent();
  EXPECT_TRUE(FileExists(InstallPath("workpath")));
  EXPECT_TRUE(FileExists(desktopLink_));
  EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "qvl\\shell\\open\\command"));
  EXPECT_EQ(copiesBefore.size(), WorkerCopies().size());
}

TEST_F(UninstallerRun, AnswerYesRemovesAndEndsWithTheFinalMessage) {
  LayOutInstallation();
  CStartedProgram starter("\"" + InstallPath("Uninstall.exe") + "\"");
  ASSERT_TRUE(starter.started());
  HWND question = WaitForMessageBox(kCaption, starter.id(), 0, kRunMs);
  ASSERT_TRUE(question != NULL);
  PressButton(question, IDYES);
  // The starter ends at once, as it does when the installer starts it.
  EXPECT_EQ(0u, starter.WaitExit(kRunMs));

  HWND done = WaitForMessageBox(kCaption, 0, starter.id(), kRunMs);
  ASSERT_TRUE(done != NULL) << "no final message from the worker";
  EXPECT_EQ(kDoneText, MessageBoxText(done));
  EXPECT_FALSE(FolderExists(installDir_)) << "the work is done before the final message";
  PressButton(done, IDOK);
  EXPECT_TRUE(WaitForFile(report_, kRunMs));

  ExpectListedFilesGone();
  EXPECT_FALSE(FolderExists(workDir_));
  EXPECT_FALSE(FileExists(desktopLink_));
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
  ExpectFileTypeKeysGone();
}


// ---------------------------------------------------------------- what is not ours

// The log of every run that stood names files this payload's list does not
// (an earlier version's); they go, and so do the kept files a run ended by
// force left beside any of them. A user's file stays.
TEST_F(UninstallerRun, RemovesEveryVersionsFilesAndTheirKeptFiles) {
  LayOutInstallation();
  WriteFileText(InstallPath("v1\\dropped in v2.txt"), "v1");
  WriteFileText(workDir_ + "\\workdir\\v1.dat", "v1");
  WriteFileText(InstallPath("Vantorel.exe.vantorel-old"), "kept");
  WriteFileText(InstallPath("v1\\dropped in v2.txt.vantorel-old3"), "kept");
  WriteFileText(InstallPath("v1\\my notes.txt"), "the user's");
  WriteFileText(InstallPath("Vantorel.exe.vantorel-older"), "the user's too");
  WriteFileText(InstallPath(kLogFileName),
                "Vantorel installation log\t1\nwork\t" + workDir_ +
                    "\nfile\tA\tv1\\dropped in v2.txt\t2\t00000000\nfile\tW\tworkdir\\v1.dat\t2\t00000000\n");

  EXPECT_EQ(0u, RunQuiet()) << reportText_;

  ExpectListedFilesGone();
  EXPECT_FALSE(FileExists(InstallPath("v1\\dropped in v2.txt")));
  EXPECT_FALSE(FileExists(workDir_ + "\\workdir\\v1.dat"));
  EXPECT_FALSE(FileExists(InstallPath("Vantorel.exe.vantorel-old")));
  EXPECT_FALSE(FileExists(InstallPath("v1\\dropped in v2.txt.vantorel-old3")));
  EXPECT_FALSE(FileExists(InstallPath(kLogFileName)));
  EXPECT_FALSE(FolderExists(workDir_));
  EXPECT_EQ("the user's", ReadFileText(InstallPath("v1\\my notes.txt")));
  EXPECT_EQ("the user's too", ReadFileText(InstallPath("Vantorel.exe.vantorel-older")));
}

// A Repair that moved the work data left the earlier work folder's files;
// the log names that folder and them. Remove takes them and the folder, a
// user's file there stays; an earlier work folder that cannot be one (the
// Windows folder) is left alone and named.
TEST_F(UninstallerRun, RemovesTheFilesOfEveryEarlierWorkFolder) {
  LayOutInstallation();
  std::string earlier = root_ + "\\Old Data\\Orvelstane\\Vantorel";
  std::string used = root_ + "\\Used Data\\Orvelstane\\Vantorel";
  WriteFileText(earlier + "\\workdir\\serviceinfo", "the earlier run's");
  WriteFileText(used + "\\workdir\\serviceinfo", "the earliest run's");
  WriteFileText(used + "\\my notes.txt", "the user's");
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  std::string bait = std::string(windows) + "\\workdir\\serviceinfo";
  WriteFileText(bait, "not Vantorel's");
  WriteFileText(InstallPath(kLogFileName),
                "Vantorel installation log\t2\nwork\t" + workDir_ + "\nearlier-work\tW2\t" + earlier +
                    "\nfolder\tW2\tworkdir\nfile\tW2\tworkdir\\serviceinfo\t1\t00000000\nearlier-work\tW3\t" + used +
                    "\nfile\tW3\tworkdir\\serviceinfo\t1\t00000000\nearlier-work\tW4\t" + windows +
                    "\nfile\tW4\tworkdir\\serviceinfo\t1\t00000000\n");

  EXPECT_EQ(1u, RunQuiet()) << reportText_;
  bool baitKept = ReadFileText(bait) == "not Vantorel's";
  DeleteFile1251(bait.c_str());
  RemoveDirectory1251(ParentOf(bait).c_str());

  ExpectListedFilesGone();
  EXPECT_FALSE(FileExists(earlier + "\\workdir\\serviceinfo"));
  EXPECT_FALSE(FolderExists(root_ + "\\Old Data\\Orvelstane")) << "the earlier work folder and the maker's above it";
  EXPECT_FALSE(FileExists(used + "\\workdir\\serviceinfo"));
  EXPECT_EQ("the user's", ReadFileText(used + "\\my notes.txt"));
  EXPECT_TRUE(baitKept) << bait;
  EXPECT_NE(std::string::npos, reportText_.find(std::string("\r\n") + windows)) << reportText_;
  EXPECT_NE(std::string::npos, reportText_.find(used)) << "a folder kept for the user's file: " << reportText_;
}

// A folder of the installation that a user replaced by a link (Wine shows
// a Unix symbolic link to a folder as a reparse point, as Windows shows a
// junction): nothing behind it is deleted, the final message names it, and
// the rest of the installation goes. The planter of with_unix_links.sh makes
// the link in the middle of the test.
struct LinkedFolder {
  const char* label;
  const char* folder;  // below the test's root folder, replaced by the link
  const char* mine;    // the user's file behind the link, below the link
};

void PrintTo(const LinkedFolder& l, std::ostream* out) { *out << l.label; }

class UninstallerLink : public UninstallerRun, public ::testing::WithParamInterface<LinkedFolder> {
 protected:
  void TearDown() override {
    std::string problem;
    if (!link_.empty() && TakeAwayUnixLink(link_, &problem) != kPlanted) ADD_FAILURE() << problem;
    UninstallerRun::TearDown();
  }
  std::string link_;
};

TEST_P(UninstallerLink, NothingBehindItIsDeleted) {
  const LinkedFolder& c = GetParam();
  LayOutInstallation();
  std::string folder = root_ + c.folder;
  std::string target = root_ + "\\The user's folder";
  std::string mine = target + "\\" + c.mine;
  WriteFileText(mine, "the user's");
  ASSERT_TRUE(RemoveTree(folder));
  std::string problem;
  PlantResult planted = PlantUnixLink(folder, target, &problem);
  if (planted == kNoPlanter) GTEST_SKIP() << problem;
  ASSERT_EQ(kPlanted, planted) << problem;
  link_ = folder;

  EXPECT_EQ(1u, RunQuiet()) << reportText_;

  EXPECT_EQ("the user's", ReadFileText(mine)) << mine;
  EXPECT_NE(std::string::npos, reportText_.find("\r\n" + folder)) << "the link is named: " << reportText_;
  EXPECT_FALSE(FileExists(InstallPath("Vantorel.exe"))) << "the rest goes";
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UninstallerLink,
    ::testing::Values(LinkedFolder{"work_folder", "\\Common Data\\Orvelstane\\Vantorel", "workdir\\serviceinfo"},
                      LinkedFolder{"makers_folder_above_the_work_folder", "\\Common Data\\Orvelstane",
                                   "Vantorel\\workdir\\serviceinfo"},
                      LinkedFolder{"folder_of_the_installation", "\\Program Files\\Orvelstane\\Vantorel\\docs",
                                   "guide.txt"}),
    [](const ::testing::TestParamInfo<LinkedFolder>& info) { return std::string(info.param.label); });

// An edited "workpath" (or a log naming another work folder) does not turn
// Remove on a folder that cannot be the work folder: the files of the same
// names there stay.
struct EditedWorkpath {
  const char* label;
  const char* workpath;      // the text; "%WINDIR%" stands for the Windows folder
  bool logNamesOtherFolder;  // a log naming the real work folder beside it
  const char* expectedText;
};

void PrintTo(const EditedWorkpath& e, std::ostream* out) { *out << e.label; }

class UninstallerEditedWorkpath : public UninstallerRun, public ::testing::WithParamInterface<EditedWorkpath> {};

TEST_P(UninstallerEditedWorkpath, TheFolderItNamesIsLeftAlone) {
  const EditedWorkpath& c = GetParam();
  LayOutInstallation();
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  std::string named = std::string(c.workpath) == "%WINDIR%" ? windows : c.workpath;
  if (c.logNamesOtherFolder) {
    WriteFileText(InstallPath(kLogFileName), "Vantorel installation log\t1\nwork\t" + workDir_ + "\n");
    named = root_ + "\\Named By Workpath";
  }
  WriteFileText(InstallPath("workpath"), named);
  std::string bait = named + (named[named.size() - 1] == '\\' ? "" : "\\") + "workdir\\serviceinfo";
  WriteFileText(bait, "not Vantorel's");

  EXPECT_EQ(1u, RunQuiet()) << reportText_;
  bool kept = ReadFileText(bait) == "not Vantorel's";
  if (!c.logNamesOtherFolder) {
    DeleteFile1251(bait.c_str());
    RemoveDirectory1251(ParentOf(bait).c_str());
  }

  EXPECT_TRUE(kept) << bait;
  EXPECT_NE(std::string::npos, reportText_.find(c.expectedText)) << reportText_;
  EXPECT_FALSE(FileExists(InstallPath("Vantorel.exe"))) << "the rest goes";
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
}

INSTANTIATE_TEST_SUITE_P(
    Workpath, UninstallerEditedWorkpath,
    ::testing::Values(EditedWorkpath{"windows_folder", "%WINDIR%", false, "корень диска или папку Windows"},
                      EditedWorkpath{"drive_root", "C:\\", false, "корень диска или папку Windows"},
                      EditedWorkpath{"not_the_logs", "", true, "а журнал установки другую"}),
    [](const ::testing::TestParamInfo<EditedWorkpath>& info) { return std::string(info.param.label); });

// Another program owned the file types before the installation; the log
// holds what they were. Remove puts each of them back, deletes what was
// ours alone, and leaves the other program's own values and keys.
TEST_F(UninstallerRun, AnotherProgramsFileTypesComeBackAsTheyWere) {
  LayOutInstallation();
  SetRegistryText(HKEY_CLASSES_ROOT, ".qvp\\OpenWithProgids", "OtherApp.Doc", "");
  SetRegistryText(HKEY_CLASSES_ROOT, "qvl\\shell\\print\\command", "", "other.exe /p \"%1\"");
  WriteFileText(InstallPath(kLogFileName),
                "Vantorel installation log\t1\nwork\t" + workDir_ +
                    "\nvalue\tHKCR\t.qvp\t\tsz\tOtherApp.Doc\n"
                    "value\tHKCR\t.qvp\tContent Type\tsz\ttext/other\n"
                    "value\tHKCR\t.qvp\tPerceivedType\tabsent\n"
                    "value\tHKCR\tqvl\\shell\\open\\command\t\tsz\tother.exe \"%1\"\n"
                    "value\tHKCR\tqvl\\DefaultIcon\t\thex\t2\t25006f00740068006500720025002c0031000000\n");

  EXPECT_EQ(0u, RunQuiet()) << reportText_;

  std::string value;
  EXPECT_TRUE(ReadRegistryText(HKEY_CLASSES_ROOT, ".qvp", "", &value));
  EXPECT_EQ("OtherApp.Doc", value);
  EXPECT_TRUE(ReadRegistryText(HKEY_CLASSES_ROOT, ".qvp", "Content Type", &value));
  EXPECT_EQ("text/other", value);
  EXPECT_FALSE(RegistryValueExists(HKEY_CLASSES_ROOT, ".qvp", "PerceivedType"));
  EXPECT_TRUE(RegistryValueExists(HKEY_CLASSES_ROOT, ".qvp\\OpenWithProgids", "OtherApp.Doc"));
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, ".qvp\\OpenWithList"));
  EXPECT_TRUE(ReadRegistryText(HKEY_CLASSES_ROOT, "qvl\\shell\\open\\command", "", &value));
  EXPECT_EQ("other.exe \"%1\"", value);
  EXPECT_TRUE(ReadRegistryText(HKEY_CLASSES_ROOT, "qvl\\shell\\print\\command", "", &value));
  EXPECT_TRUE(ReadRegistryText(HKEY_CLASSES_ROOT, "qvl\\DefaultIcon", "", &value));
  EXPECT_EQ("%other%,1", value) << "REG_EXPAND_SZ, back with its type";
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "Applications\\Vantorel.exe"));
}

// An installation recorded under another spelling of its folder is the
// same installation: its entry and shortcuts go with it. A REG_EXPAND_SZ
// folder is read expanded, as the shell reads it.
struct EntrySpelling {
  const char* label;
  DWORD type;
  std::string (*spell)(const std::string& installDir);  // empty: no such spelling here
};

void PrintTo(const EntrySpelling& s, std::ostream* out) { *out << s.label; }

std::string ShortForm(const std::string& installDir) {
  char shortForm[MAX_PATH];
  DWORD length = GetShortPathNameA(installDir.c_str(), shortForm, MAX_PATH);
  return length > 0 && length < MAX_PATH && installDir != shortForm ? shortForm : "";
}

// The test's own variable, which the uninstaller inherits.
std::string ThroughAVariable(const std::string& installDir) {
  size_t slash = installDir.rfind('\\');
  SetEnvironmentVariableA("VANTOREL_TEST_INSTALL_PARENT", installDir.substr(0, slash).c_str());
  return "%VANTOREL_TEST_INSTALL_PARENT%" + installDir.substr(slash);
}

class UninstallerEntrySpelling : public UninstallerRun, public ::testing::WithParamInterface<EntrySpelling> {};

TEST_P(UninstallerEntrySpelling, IsThisInstallation) {
  LayOutInstallation();
  std::string spelled = GetParam().spell(installDir_);
  ASSERT_FALSE(spelled.empty()) << "no such spelling of " << installDir_;
  SetRegistryText(HKEY_LOCAL_MACHINE, kEntryKey, "InstallLocation", spelled, InstallerView(), GetParam().type);

  EXPECT_EQ(0u, RunQuiet()) << reportText_;

  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
  EXPECT_FALSE(FileExists(desktopLink_));
  EXPECT_FALSE(FileExists(programsLink_));
  ExpectListedFilesGone();
}

INSTANTIATE_TEST_SUITE_P(
    InstallLocation, UninstallerEntrySpelling,
    ::testing::Values(EntrySpelling{"short_form", REG_SZ, ShortForm},
                      EntrySpelling{"expandable", REG_EXPAND_SZ, ThroughAVariable}),
    [](const ::testing::TestParamInfo<EntrySpelling>& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- the copy's folder

// Wine keeps no access lists on files, so the list is checked as it is
// built, entry by entry; that the folder gets it is the platform's part.
TEST(PrivateFolder, ItsListLetsOnlySystemTheAdministratorsAndTheUserIn) {
  PACL acl = NULL;
  ASSERT_TRUE(BuildPrivateFolderAcl(&acl));
  ACL_SIZE_INFORMATION info;
  ASSERT_TRUE(GetAclInformation(acl, &info, sizeof(info), AclSizeInformation));
  ASSERT_EQ(3u, info.AceCount);

  BYTE userBytes[256];
  HANDLE token = NULL;
  DWORD size = 0;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, userBytes, sizeof(userBytes), &size));
  CloseHandle(token);
  BYTE systemSid[SECURITY_MAX_SID_SIZE], adminsSid[SECURITY_MAX_SID_SIZE];
  DWORD systemSize = sizeof(systemSid), adminsSize = sizeof(adminsSid);
  ASSERT_TRUE(CreateWellKnownSid(WinLocalSystemSid, NULL, systemSid, &systemSize));
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, NULL, adminsSid, &adminsSize));
  PSID expected[] = {systemSid, adminsSid, reinterpret_cast<TOKEN_USER*>(userBytes)->User.Sid};
  bool seen[3] = {false, false, false};

  for (DWORD i = 0; i < info.AceCount; ++i) {
    SCOPED_TRACE(i);
    ACE_HEADER* header = NULL;
    ASSERT_TRUE(GetAce(acl, i, reinterpret_cast<void**>(&header)));
    ASSERT_EQ(ACCESS_ALLOWED_ACE_TYPE, header->AceType) << "only grants, nothing denied or audited";
    EXPECT_EQ(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, header->AceFlags) << "inherited by the copy";
    ACCESS_ALLOWED_ACE* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
    EXPECT_EQ(DWORD(GENERIC_ALL), ace->Mask);
    PSID sid = &ace->SidStart;
    bool known = false;
    for (int j = 0; j < 3; ++j) {
      if (EqualSid(sid, expected[j])) {
        EXPECT_FALSE(seen[j]) << "trustee " << j << " twice";
        seen[j] = known = true;
      }
    }
    EXPECT_TRUE(known) << "an entry for somebody else";
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
  LocalFree(acl);
}

// Whatever already holds a name, a folder with DLLs in it or a file, is
// passed over and left as it was; the folder made is new and empty.
TEST(PrivateFolder, ANameThatExistsIsNeverTakenOver) {
  std::string parent = "C:\\Vantorel Private Folder Test";
  RemoveTree(parent);
  MakeFolders(parent);
  WriteFileText(parent + "\\stem-0\\uxtheme.dll", "planted");
  WriteFileText(parent + "\\stem-1", "a file, not a folder");

  char folder[MAX_PATH];
  ASSERT_TRUE(CreatePrivateFolder(parent.c_str(), "stem", folder));
  EXPECT_EQ(parent + "\\stem-2", std::string(folder));
  EXPECT_TRUE(FolderExists(folder));
  EXPECT_EQ("planted", ReadFileText(parent + "\\stem-0\\uxtheme.dll"));
  EXPECT_EQ("a file, not a folder", ReadFileText(parent + "\\stem-1"));
  EXPECT_TRUE(NamesInFolder(folder).empty());
  RemoveTree(parent);
}

// ---------------------------------------------------------------- planted DLLs

// The canary names: tests/support/canary_names.h.
std::string g_canaryDll;
std::string g_canaryLoader;
std::string g_preloadUninstaller;

// Wine prefers its builtin DLLs unless told otherwise; the setting for one
// exe name reaches the programs that the test starts (WINEDLLOVERRIDES
// would not) and touches no other program.
class CPreferNativeDlls {
 public:
  explicit CPreferNativeDlls(const char* exeName)
      : key_(std::string("Software\\Wine\\AppDefaults\\") + exeName) {
    existed_ = RegistryKeyExists(HKEY_CURRENT_USER, key_, 0);
    for (const char* name : kCanaryDllNames) {
      std::string module(name, strlen(name) - 4);
      SetRegistryText(HKEY_CURRENT_USER, key_ + "\\DllOverrides", module.c_str(), "native,builtin", 0);
    }
  }
  ~CPreferNativeDlls() { DeleteRegistryTree(HKEY_CURRENT_USER, key_, 0); }
  bool existed() const { return existed_; }

 private:
  std::string key_;
  bool existed_;
};

struct UninstallerBuild {
  const char* label;
  bool preloadOnly;  // the test build that takes the way of systems without SetDefaultDllDirectories
};

void PrintTo(const UninstallerBuild& b, std::ostream* out) { *out << b.label; }

class UninstallerPlanted : public UninstallerRun, public ::testing::WithParamInterface<UninstallerBuild> {
 protected:
  void SetUp() override {
    UninstallerRun::SetUp();
    if (g_canaryDll.empty() || g_canaryLoader.empty() || g_preloadUninstaller.empty())
      GTEST_SKIP() << "DEMO_CANARY_DLL, DEMO_CANARY_LOADER and DEMO_PRELOAD_UNINSTALLER are not set";
    exe_ = GetParam().preloadOnly ? g_preloadUninstaller : g_uninstaller;
    temp_ = root_ + "\\Temp";
    MakeFolders(temp_);
    char saved[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("TEMP", saved, sizeof(saved));
    savedTemp_ = length > 0 && length < sizeof(saved) ? saved : "";
    length = GetEnvironmentVariableA("TMP", saved, sizeof(saved));
    savedTmp_ = length > 0 && length < sizeof(saved) ? saved : "";
  }

  void TearDown() override {
    if (!savedTemp_.empty()) SetEnvironmentVariableA("TEMP", savedTemp_.c_str());
    if (!savedTmp_.empty()) SetEnvironmentVariableA("TMP", savedTmp_.c_str());
    UninstallerRun::TearDown();
  }

  void Plant(const std::string& folder) {
    MakeFolders(folder);
    for (const char* name : kCanaryDllNames) {
      ASSERT_TRUE(CopyFileA(g_canaryDll.c_str(), (folder + "\\" + name).c_str(), FALSE)) << folder << name;
      planted_.push_back(folder + "\\" + name);
    }
  }

  // Every record a canary left, with what it says.
  std::string Records() const {
    std::string seen;
    for (const std::string& dll : planted_) {
      std::string record = dll + ".loaded";
      if (FileExists(record)) seen += record + ": " + ReadFileText(record) + "\n";
    }
    return seen;
  }

  // Without this, a pass below could mean only that the canaries never load.
  void ExpectTheCanariesLoadForACarelessProgram(const std::string& folder) {
    std::string loader = folder + "\\canary_loader.exe";
    ASSERT_TRUE(CopyFileA(g_canaryLoader.c_str(), loader.c_str(), FALSE));
    std::string names;
    for (const char* name : kCanaryDllNames) names += std::string(names.empty() ? "" : " ") + name;
    {
      CPreferNativeDlls native("canary_loader.exe");
      ASSERT_FALSE(native.existed()) << "the prefix is not clean";
      SetEnvironmentVariableA("CANARY_DLLS", names.c_str());
      CStartedProgram control("\"" + loader + "\"");
      SetEnvironmentVariableA("CANARY_DLLS", NULL);
      ASSERT_TRUE(control.started());
      EXPECT_EQ(0u, control.WaitExit(kRunMs)) << "a canary did not load from " << folder;
    }
    for (const char* name : kCanaryDllNames) {
      std::string record = folder + "\\" + name + ".loaded";
      EXPECT_TRUE(FileExists(record)) << "the careless program did not run the canary " << name;
      DeleteFileA(record.c_str());
    }
    DeleteFileA(loader.c_str());
  }

  // Windows, not /quiet: a program that shows a message box is the one
  // that loads DLLs by name (user32 loads uxtheme for its first window).
  void AnswerTheFinalMessage(DWORD notProcess) {
    HWND done = WaitForMessageBox(kCaption, 0, notProcess, kRunMs);
    ASSERT_TRUE(done != NULL) << "no final message from the worker";
    PressButton(done, IDOK);
    ASSERT_TRUE(WaitForFile(report_, kRunMs)) << "no report from the worker";
    reportText_ = ReadFileText(report_);
  }

  void UseTemporaryFolder(const std::string& folder) {
    SetEnvironmentVariableA("TEMP", folder.c_str());
    SetEnvironmentVariableA("TMP", folder.c_str());
  }

  std::string exe_, temp_, savedTemp_, savedTmp_;
  std::vector<std::string> planted_;
};

// The starter runs from the install folder, its worker from the copy in a
// folder of its own below a TEMP that holds canaries too (and is the
// worker's current folder). Both show their message boxes, as for a user.
TEST_P(UninstallerPlanted, NoDllOfTheInstallFolderOrTheTemporaryFolderIsLoaded) {
  LayOutInstallation();
  ASSERT_TRUE(CopyFileA(exe_.c_str(), InstallPath("Uninstall.exe").c_str(), FALSE));
  Plant(installDir_);
  Plant(temp_);
  ExpectTheCanariesLoadForACarelessProgram(installDir_);
  ExpectTheCanariesLoadForACarelessProgram(temp_);

  CPreferNativeDlls native("Uninstall.exe");
  ASSERT_FALSE(native.existed()) << "the prefix is not clean";
  UseTemporaryFolder(temp_);
  CStartedProgram starter("\"" + InstallPath("Uninstall.exe") + "\"");
  ASSERT_TRUE(starter.started());
  HWND question = WaitForMessageBox(kCaption, starter.id(), 0, kRunMs);
  ASSERT_TRUE(question != NULL) << "no question";
  PressButton(question, IDYES);
  EXPECT_EQ(0u, starter.WaitExit(kRunMs));
  AnswerTheFinalMessage(starter.id());

  EXPECT_EQ("", Records()) << "a planted DLL was loaded";
  EXPECT_EQ(0u, reportText_.find("exit=0\r\n")) << reportText_;
  ExpectListedFilesGone();
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
  ExpectFileTypeKeysGone();
  // The copy's own folder was made fresh: nothing planted can lie beside it.
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((temp_ + "\\VantorelUninstall-*").c_str(), &found);
  ASSERT_NE(INVALID_HANDLE_VALUE, search) << "no copy below the TEMP given";
  FindClose(search);
}

// Canaries beside the worker itself. The copy's folder cannot be planted
// from outside (it is made fresh, and only its user and the administrators
// may write there), so the worker is started here as the starter would
// start it, from a folder full of canaries.
TEST_P(UninstallerPlanted, NoDllBesideTheWorkerIsLoaded) {
  LayOutInstallation();
  std::string beside = root_ + "\\Beside The Copy";
  Plant(beside);
  ExpectTheCanariesLoadForACarelessProgram(beside);
  std::string worker = beside + "\\Uninstall.exe";
  ASSERT_TRUE(CopyFileA(exe_.c_str(), worker.c_str(), FALSE));

  CPreferNativeDlls native("Uninstall.exe");
  ASSERT_FALSE(native.existed()) << "the prefix is not clean";
  CStartedProgram started("\"" + worker + "\" /worker 0 0 \"" + InstallPath("Uninstall.exe") + "\"",
                          beside.c_str());
  ASSERT_TRUE(started.started());
  AnswerTheFinalMessage(0);
  EXPECT_EQ(0u, started.WaitExit(kRunMs));

  EXPECT_EQ("", Records()) << "a planted DLL was loaded";
  EXPECT_EQ(0u, reportText_.find("exit=0\r\n")) << reportText_;
  ExpectListedFilesGone();
  EXPECT_FALSE(FileExists(InstallPath("Uninstall.exe")));
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
}

INSTANTIATE_TEST_SUITE_P(
    Builds, UninstallerPlanted,
    ::testing::Values(UninstallerBuild{"shipped", false}, UninstallerBuild{"preload_only", true}),
    [](const ::testing::TestParamInfo<UninstallerBuild>& info) { return std::string(info.param.label); });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <Uninstall.exe> [<file list>]\n", argv[0]);
    return 2;
  }
  g_uninstaller = WindowsPathOf(argv[1]);
  const char* canary = getenv("DEMO_CANARY_DLL");
  const char* loader = getenv("DEMO_CANARY_LOADER");
  const char* preload = getenv("DEMO_PRELOAD_UNINSTALLER");
  if (canary && loader && preload) {
    g_canaryDll = WindowsPathOf(canary);
    g_canaryLoader = WindowsPathOf(loader);
    g_preloadUninstaller = WindowsPathOf(preload);
  }
  if (argc > 2) g_buildListPath = WindowsPathOf(argv[2]);
  if (ReadEmbeddedList(g_uninstaller, &g_embeddedList)) {
    ParseFileList(g_embeddedList.data(), g_embeddedList.size(), &g_listed);
  }
  int failed = RUN_ALL_TESTS();
  return TestExitCode(failed, ::testing::UnitTest::GetInstance()->skipped_test_count());
}
