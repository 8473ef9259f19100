// The uninstall entry and the file-type keys, written into the prefix's real
// registry by RegisterInstallation and read back value by value.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>
#include <shlobj.h>
#include <string.h>

#include <string>
#include <vector>

#include "integration/registration.h"
#include "integration_fixture.h"
#include "shell/path_text.h"
#include "shell/state.h"
#include "tests/support/caller.h"

namespace {

// Spaces and Cyrillic letters: the commands must quote it, the icon
// reference must not, and the ANSI texts must survive the registry.
#define INSTALL_DIR "C:\\Program Files\\Орвелстейн тест\\Vantorel"
#define OTHER_DIR "D:\\Другая папка\\Vantorel"

const char kInstallDir[] = INSTALL_DIR;
const char kDesktopLink[] = "C:\\users\\Public\\Desktop\\Vantorel.lnk";
const char kProgramsLink[] = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Orvelstane\\Vantorel.lnk";
const char kKeyFailedText[] = "Невозможно создать(открыть) ветвь в реестре";

struct EntryValue {
  const char* name;
  DWORD type;
  const char* text;  // REG_SZ
  DWORD number;      // REG_DWORD
};

// What the run's program and work files take: a part of a kilobyte past
// 36 MB, which EstimatedSize counts as a whole one.
const uint64_t kInstalledBytes = 36 * 1024 * 1024 + 1;

// Everything but "InstallDate", which depends on the day of the run.
const EntryValue kEntryValues[] = {
    {"DisplayIcon", REG_SZ, "\"" INSTALL_DIR "\\Vantorel.exe\"", 0},
    {"DisplayName", REG_SZ, "Орвелстейн Дравенлин", 0},
    {"DisplayVersion", REG_SZ, "1.3", 0},
    {"AppVersion", REG_SZ, "1.3", 0},
    {"InstallLocation", REG_SZ, INSTALL_DIR, 0},
    {"NoModify", REG_DWORD, NULL, 1},
    {"NoRepair", REG_DWORD, NULL, 1},
    {"Publisher", REG_SZ, "ООО Орвелстейн", 0},
    {"UninstallString", REG_SZ, "\"" INSTALL_DIR "\\Uninstall.exe\"", 0},
    {"Version", REG_SZ, "1.3", 0},
    {"EstimatedSize", REG_DWORD, NULL, 36 * 1024 + 1},
    {"TableShortcut", REG_SZ, kDesktopLink, 0},
    {"PanelShortcut", REG_SZ, kProgramsLink, 0},
};
const DWORD kEntryValueCount = 14;  // the table and "InstallDate"

struct ClassKey {
  const char* path;
  DWORD valueCount;
};

const ClassKey kClassKeys[] = {
    {".qvp", 3},
    {".qvp\\OpenWithList\\Vantorel.exe", 0},
    {"Applications\\Vantorel.exe\\shell\\open\\command", 1},
    {"qvl\\shell\\open\\command", 1},
    {"qvl\\DefaultIcon", 1},
};

struct ClassValue {
  const char* key;
  const char* name;
  const char* text;
};

const ClassValue kClassValues[] = {
    {".qvp", "", "Applications\\Vantorel.exe"},
    {".qvp", "Content Type", "application/package"},
    {".qvp", "PerceivedType", "package"},
    {"Applications\\Vantorel.exe\\shell\\open\\command", "", "\"" INSTALL_DIR "\\Vantorel.exe\" \"%1\""},
    {"qvl\\shell\\open\\command", "", "\"" INSTALL_DIR "\\Vantorel.exe\" \"%1\""},
    {"qvl\\DefaultIcon", "", INSTALL_DIR "\\Vantorel.exe,0"},
};

// The tops of every tree RegisterInstallation writes ("Applications" itself
// belongs to the system).
struct ScratchKey {
  HKEY root;
  const char* path;
};

const ScratchKey kScratchKeys[] = {
    {HKEY_LOCAL_MACHINE, kUninstallKeyPath},
    {HKEY_CLASSES_ROOT, ".qvp"},
    {HKEY_CLASSES_ROOT, "Applications\\Vantorel.exe"},
    {HKEY_CLASSES_ROOT, "qvl"},
};

std::string Label(const char* key, const char* name) {
  return std::string(key) + " [" + (*name ? name : "(default)") + "]";
}

// Reads a value into a buffer full of a sentinel: type, byte count and bytes
// must match, and the byte after the data must still be the sentinel.
void ExpectValue(HKEY key, const std::string& label, const char* name, DWORD type, const void* data,
                 DWORD bytes, Caller at = {}) {
  testing::ScopedTrace trace(at.file, at.line, "called here");
  BYTE got[1024];
  memset(got, 0xA5, sizeof got);
  DWORD gotType = REG_NONE;
  DWORD gotBytes = sizeof got;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, name, NULL, &gotType, got, &gotBytes)) << label;
  EXPECT_EQ(type, gotType) << label;
  ASSERT_EQ(bytes, gotBytes) << label;
  EXPECT_EQ(0, memcmp(data, got, bytes)) << label;
  EXPECT_EQ(0xA5, got[bytes]) << label << ": written past its byte count";
}

// A text value keeps its terminating zero: the byte count includes it.
// Windows (and Wine) add a forgotten terminator themselves when the byte
// after the counted text is zero, so a count without it shows only for an
// empty text (ShortcutValuesFollowTheRequest has those).
void ExpectText(HKEY key, const std::string& label, const char* name, const char* text, Caller at = {}) {
  ExpectValue(key, label + " = \"" + text + "\"", name, REG_SZ, text, lstrlenA(text) + 1, at);
}

void ExpectNumber(HKEY key, const std::string& label, const char* name, DWORD number, Caller at = {}) {
  ExpectValue(key, label, name, REG_DWORD, &number, sizeof number, at);
}

bool ValueExists(HKEY key, const char* name) {
  return RegQueryValueExA(key, name, NULL, NULL, NULL, NULL) == ERROR_SUCCESS;
}

DWORD ValueCount(HKEY key) {
  DWORD count = 0xDEAD;
  RegQueryInfoKeyA(key, NULL, NULL, NULL, NULL, NULL, NULL, &count, NULL, NULL, NULL, NULL);
  return count;
}

DWORD SubKeyCount(HKEY key) {
  DWORD count = 0xDEAD;
  RegQueryInfoKeyA(key, NULL, NULL, NULL, &count, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
  return count;
}

// A key of the installer's view, opened for reading; closed on scope exit.
class ReadKey {
 public:
  ReadKey(HKEY root, const char* path, REGSAM view = InstallerView())
      : status_(RegOpenKeyExA(root, path, 0, KEY_READ | view, &key_)) {}
  ~ReadKey() {
    if (status_ == ERROR_SUCCESS) RegCloseKey(key_);
  }
  ReadKey(const ReadKey&) = delete;
  ReadKey& operator=(const ReadKey&) = delete;
  LONG status() const { return status_; }
  operator HKEY() const { return key_; }

 private:
  HKEY key_ = NULL;
  LONG status_;
};

bool IsBeneath(const char* path, const char* top) {
  size_t n = strlen(top);
  return strncmp(path, top, n) == 0 && (path[n] == 0 || path[n] == '\\');
}

// The file-type keys and their values, apart from those beneath skipped.
void ExpectClassKeys(const char* skipped = NULL, Caller at = {}) {
  testing::ScopedTrace trace(at.file, at.line, "called here");
  for (const ClassKey& c : kClassKeys) {
    if (skipped && IsBeneath(c.path, skipped)) continue;
    ReadKey key(HKEY_CLASSES_ROOT, c.path);
    ASSERT_EQ(ERROR_SUCCESS, key.status()) << c.path;
    EXPECT_EQ(c.valueCount, ValueCount(key)) << c.path;
  }
  for (const ClassValue& v : kClassValues) {
    if (skipped && IsBeneath(v.key, skipped)) continue;
    ReadKey key(HKEY_CLASSES_ROOT, v.key);
    ASSERT_EQ(ERROR_SUCCESS, key.status()) << v.key;
    ExpectText(key, Label(v.key, v.name), v.name, v.text);
  }
}

void ExpectEntryValues(Caller at = {}) {
  testing::ScopedTrace trace(at.file, at.line, "called here");
  ReadKey entry(HKEY_LOCAL_MACHINE, kUninstallKeyPath);
  ASSERT_EQ(ERROR_SUCCESS, entry.status()) << kUninstallKeyPath;
  for (const EntryValue& v : kEntryValues) {
    if (v.type == REG_SZ)
      ExpectText(entry, v.name, v.name, v.text);
    else
      ExpectNumber(entry, v.name, v.name, v.number);
  }
  EXPECT_EQ(kEntryValueCount, ValueCount(entry));
}

class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetArchitectureAsWinMain();
    ASSERT_NO_FATAL_FAILURE(RemoveScratchKeys());
    CopyPath(g_installDir, kInstallDir);
    g_wantDesktopLink = true;
    g_wantProgramsLink = true;
    CopyPath(g_desktopLinkPath, kDesktopLink);
    CopyPath(g_programsLinkPath, kProgramsLink);
    g_errorText[0] = 0;
  }

  void TearDown() override { RemoveScratchKeys(); }

  // In both views: a fault that wrote to the 32-bit mirror leaves nothing
  // behind either.
  static void RemoveScratchKeys() {
    static const REGSAM kViews[] = {KEY_WOW64_64KEY, KEY_WOW64_32KEY};
    for (const ScratchKey& k : kScratchKeys)
      for (REGSAM view : kViews) ASSERT_TRUE(DeleteKeyTree(k.root, k.path, view)) << k.path;
  }
};

TEST_F(RegistrationTest, UninstallEntryHoldsEveryValue) {
  SYSTEMTIME before, after;
  GetSystemTime(&before);
  EXPECT_TRUE(RegisterInstallation(kInstalledBytes));
  GetSystemTime(&after);
  EXPECT_STREQ("", g_errorText);

  ExpectEntryValues();

  // The run may cross midnight (UTC); then either day is right.
  char dayBefore[32], dayAfter[32];
  FormatInstallDate(before, dayBefore);
  FormatInstallDate(after, dayAfter);
  ReadKey entry(HKEY_LOCAL_MACHINE, kUninstallKeyPath);
  ASSERT_EQ(ERROR_SUCCESS, entry.status());
  char date[64];
  memset(date, '#', sizeof date);
  DWORD type = REG_NONE;
  DWORD bytes = sizeof date;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(entry, "InstallDate", NULL, &type, (BYTE*)date, &bytes));
  EXPECT_EQ((DWORD)REG_SZ, type);
  EXPECT_EQ((DWORD)lstrlenA(date) + 1, bytes) << date;
  EXPECT_TRUE(strcmp(date, dayBefore) == 0 || strcmp(date, dayAfter) == 0)
      << "InstallDate \"" << date << "\", today \"" << dayBefore << "\"";
}

// The worker calls this after the shortcuts: a shortcut's failure text must
// still be there for the progress page when the registration succeeds.
TEST_F(RegistrationTest, SuccessKeepsAnEarlierFailureText) {
  const char shortcutFailed[] = "Невозможно создать ярлык на рабочем столе";
  CopyPath(g_errorText, shortcutFailed);
  CopyPath(g_desktopLinkPath, "");
  EXPECT_TRUE(RegisterInstallation(kInstalledBytes));
  EXPECT_STREQ(shortcutFailed, g_errorText);
}

// A 32-bit program on 64-bit Windows is sent to the 32-bit mirror unless it
// asks for the 64-bit view; the list of installed programs reads the other.
TEST_F(RegistrationTest, UninstallEntryIsNotInThe32BitMirror) {
  if (!g_is64BitOs) GTEST_SKIP() << "32-bit Windows has one registry view only";
  EXPECT_TRUE(RegisterInstallation(kInstalledBytes));
  ReadKey native(HKEY_LOCAL_MACHINE, kUninstallKeyPath, KEY_WOW64_64KEY);
  EXPECT_EQ(ERROR_SUCCESS, native.status());
  ReadKey mirror(HKEY_LOCAL_MACHINE, kUninstallKeyPath, KEY_WOW64_32KEY);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, mirror.status());
}

TEST_F(RegistrationTest, FileTypeKeysHoldTheirValues) {
  EXPECT_TRUE(RegisterInstallation(kInstalledBytes));
  EXPECT_STREQ("", g_errorText);
  ExpectClassKeys();
}

// Explorer caches file types; the notice must come once the keys are there,
// or it would reread the old state.
struct AssocNotice {
  int count;
  LONG event;
  bool iconKeyPresent;
};
AssocNotice g_notice;
const UINT kNoticeMessage = WM_APP + 1;

LRESULT CALLBACK NoticeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kNoticeMessage) return DefWindowProcA(window, message, wParam, lParam);
  ++g_notice.count;
  LPITEMIDLIST* items = NULL;
  LONG event = 0;
  HANDLE lock = SHChangeNotification_Lock((HANDLE)wParam, (DWORD)lParam, &items, &event);
  if (lock) {
    g_notice.event = event;
    SHChangeNotification_Unlock(lock);
  }
  ReadKey icon(HKEY_CLASSES_ROOT, "qvl\\DefaultIcon");
  g_notice.iconKeyPresent = icon.status() == ERROR_SUCCESS && ValueExists(icon, "");
  return 0;
}

TEST_F(RegistrationTest, AssociationChangeIsAnnouncedAfterTheKeys) {
  ASSERT_EQ(S_OK, CoInitializeEx(NULL, COINIT_APARTMENTTHREADED));
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = NoticeWindowProc;
  windowClass.hInstance = GetModuleHandleA(NULL);
  windowClass.lpszClassName = "RegistrationNotice";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowA("RegistrationNotice", "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                              windowClass.hInstance, NULL);
  ASSERT_TRUE(window != NULL);
  LPITEMIDLIST desktop = NULL;
  ASSERT_EQ(S_OK, SHGetSpecialFolderLocation(NULL, CSIDL_DESKTOP, &desktop));
  SHChangeNotifyEntry watched = {desktop, TRUE};
  ULONG registration = SHChangeNotifyRegister(window, SHCNRF_ShellLevel | SHCNRF_InterruptLevel | SHCNRF_NewDelivery,
                                              SHCNE_ASSOCCHANGED, kNoticeMessage, 1, &watched);
  ASSERT_NE(0u, registration);
  g_notice = AssocNotice();

  EXPECT_TRUE(RegisterInstallation(kInstalledBytes));
  // Wine sends the notice synchronously; Windows may post it.
  DWORD start = GetTickCount();
  for (DWORD waited = 0; g_notice.count == 0 && waited < 2000; waited = GetTickCount() - start) {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    if (g_notice.count == 0) MsgWaitForMultipleObjects(0, NULL, FALSE, 2000 - waited, QS_ALLINPUT);
  }

  EXPECT_EQ(1, g_notice.count);
  EXPECT_EQ(SHCNE_ASSOCCHANGED, g_notice.event);
  EXPECT_TRUE(g_notice.iconKeyPresent) << "announced before the last file-type key was written";
  SHChangeNotifyDeregister(registration);
  CoTaskMemFree(desktop);
  DestroyWindow(window);
  CoUninitialize();
}

// "TableShortcut" and "PanelShortcut" follow the request flags, not the
// outcome: a wanted shortcut that was not made is an empty text.
struct ShortcutCase {
  bool wantDesktop;
  const char* desktopPath;
  bool wantPrograms;
  const char* programsPath;
};

const ShortcutCase kShortcutCases[] = {
    {true, kDesktopLink, true, kProgramsLink},
    {true, "", true, ""},
    {true, "", false, kProgramsLink},
    {false, kDesktopLink, true, ""},
    {false, kDesktopLink, false, kProgramsLink},
};

void ExpectShortcutValue(HKEY entry, const std::string& label, const char* name, bool wanted, const char* path) {
  if (wanted)
    ExpectText(entry, label, name, path);
  else
    EXPECT_FALSE(ValueExists(entry, name)) << label << ": written although not requested";
}

TEST_F(RegistrationTest, ShortcutValuesFollowTheRequest) {
  for (const ShortcutCase& c : kShortcutCases) {
    std::string label = std::string("desktop ") + (c.wantDesktop ? "wanted" : "not wanted") + " \"" +
                        c.desktopPath + "\", programs " + (c.wantPrograms ? "wanted" : "not wanted") + " \"" +
                        c.programsPath + "\"";
    RemoveScratchKeys();
    g_wantDesktopLink = c.wantDesktop;
    g_wantProgramsLink = c.wantPrograms;
    CopyPath(g_desktopLinkPath, c.desktopPath);
    CopyPath(g_programsLinkPath, c.programsPath);
    EXPECT_TRUE(RegisterInstallation(kInstalledBytes)) << label;
    ReadKey entry(HKEY_LOCAL_MACHINE, kUninstallKeyPath);
    ASSERT_EQ(ERROR_SUCCESS, entry.status()) << label;
    ExpectShortcutValue(entry, label, "TableShortcut", c.wantDesktop, c.desktopPath);
    ExpectShortcutValue(entry, label, "PanelShortcut", c.wantPrograms, c.programsPath);
    EXPECT_EQ(12u + c.wantDesktop + c.wantPrograms, ValueCount(entry)) << label;
  }
}

// A second installation opens the existing keys and overwrites what it
// writes; a value it does not write keeps the first run's data.
TEST_F(RegistrationTest, SecondRunOverwritesAndKeepsWhatItDoesNotWrite) {
  ASSERT_TRUE(RegisterInstallation(kInstalledBytes));

  const char otherPanel[] = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Vantorel.lnk";
  CopyPath(g_installDir, OTHER_DIR);
  g_wantDesktopLink = false;
  CopyPath(g_desktopLinkPath, "");
  CopyPath(g_programsLinkPath, otherPanel);
  EXPECT_TRUE(RegisterInstallation(kInstalledBytes));
  EXPECT_STREQ("", g_errorText);

  ReadKey entry(HKEY_LOCAL_MACHINE, kUninstallKeyPath);
  ASSERT_EQ(ERROR_SUCCESS, entry.status());
  ExpectText(entry, "second run", "InstallLocation", OTHER_DIR);
  ExpectText(entry, "second run", "DisplayIcon", "\"" OTHER_DIR "\\Vantorel.exe\"");
  ExpectText(entry, "second run", "UninstallString", "\"" OTHER_DIR "\\Uninstall.exe\"");
  ExpectText(entry, "second run", "PanelShortcut", otherPanel);
  ExpectText(entry, "kept from the first run", "TableShortcut", kDesktopLink);
  EXPECT_EQ(kEntryValueCount, ValueCount(entry));

  ReadKey open(HKEY_CLASSES_ROOT, "qvl\\shell\\open\\command");
  ASSERT_EQ(ERROR_SUCCESS, open.status());
  ExpectText(open, "second run", "", "\"" OTHER_DIR "\\Vantorel.exe\" \"%1\"");
  ReadKey icon(HKEY_CLASSES_ROOT, "qvl\\DefaultIcon");
  ASSERT_EQ(ERROR_SUCCESS, icon.status());
  ExpectText(icon, "second run", "", OTHER_DIR "\\Vantorel.exe,0");
}

// A key that everyone may read and nobody may write: opening it with
// KEY_WRITE is refused, on Windows as under Wine, whose registry (unlike its
// files) keeps and checks access lists. Full access is given back on scope
// exit so that the key can be deleted.
class ReadOnlyKey {
 public:
  ReadOnlyKey(HKEY root, const char* path) : root_(root), path_(path) {
    HKEY key;
    ok_ = RegCreateKeyExA(root, path, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | InstallerView(), NULL,
                          &key, NULL) == ERROR_SUCCESS;
    if (ok_) {
      ok_ = SetAccess(key, "D:P(A;;KR;;;WD)");
      RegCloseKey(key);
    }
  }
  ~ReadOnlyKey() {
    HKEY key;
    if (RegOpenKeyExA(root_, path_, 0, WRITE_DAC | InstallerView(), &key) == ERROR_SUCCESS) {
      SetAccess(key, "D:(A;;KA;;;WD)");
      RegCloseKey(key);
    }
  }
  ReadOnlyKey(const ReadOnlyKey&) = delete;
  ReadOnlyKey& operator=(const ReadOnlyKey&) = delete;

  // Made, and refused to a writer as the installer opens it.
  bool Refuses() const {
    HKEY key;
    LONG status = RegCreateKeyExA(root_, path_, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_WRITE | InstallerView(),
                                  NULL, &key, NULL);
    if (status == ERROR_SUCCESS) RegCloseKey(key);
    return ok_ && status == ERROR_ACCESS_DENIED;
  }

 private:
  static bool SetAccess(HKEY key, const char* sddl) {
    PSECURITY_DESCRIPTOR descriptor = NULL;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, NULL))
      return false;
    bool set = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
    LocalFree(descriptor);
    return set;
  }

  HKEY root_;
  const char* path_;
  bool ok_;
};

// Nothing was written into a refused key or created beneath it.
void ExpectNothingWritten(HKEY root, const char* path, Caller at = {}) {
  testing::ScopedTrace trace(at.file, at.line, "called here");
  ReadKey key(root, path);
  ASSERT_EQ(ERROR_SUCCESS, key.status()) << path;
  EXPECT_EQ(0u, ValueCount(key)) << path;
  EXPECT_EQ(0u, SubKeyCount(key)) << path;
}

// One key that cannot be opened: its values are lost, every other key is
// still written, and the run reports the key's failure even though later
// keys succeed. (A key opened with KEY_WRITE always takes its values, so the
// two texts for a failed value cannot be brought about from outside the
// installer; those paths stay untested.)
struct RefusedKeyCase {
  HKEY root;
  const char* path;
};

const RefusedKeyCase kRefusedKeyCases[] = {
    {HKEY_LOCAL_MACHINE, kUninstallKeyPath},
    {HKEY_CLASSES_ROOT, ".qvp"},  // and ".qvp\OpenWithList\Vantorel.exe" beneath it
    {HKEY_CLASSES_ROOT, "qvl\\DefaultIcon"},
};

TEST_F(RegistrationTest, RefusedKeyFailsAloneAndTheOthersAreWritten) {
  for (const RefusedKeyCase& c : kRefusedKeyCases) {
    SCOPED_TRACE(std::string("refused: ") + c.path);
    RemoveScratchKeys();
    g_errorText[0] = 0;
    {
      ReadOnlyKey refused(c.root, c.path);
      ASSERT_TRUE(refused.Refuses());

      EXPECT_FALSE(RegisterInstallation(kInstalledBytes));
      EXPECT_STREQ(kKeyFailedText, g_errorText);
      ExpectNothingWritten(c.root, c.path);
      if (c.root == HKEY_LOCAL_MACHINE) {
        ExpectClassKeys();
      } else {
        ExpectEntryValues();
        ExpectClassKeys(c.path);
      }
    }
  }
}

// What the file types held before Install: another program's values, a
// value of a letter 1251 lacks and one of another type included, as the
// registry gives them; an earlier installation's value (in any folder) is
// not another program's.
TEST_F(RegistrationTest, WhatTheFileTypesHeldBeforeIsAnotherProgramsAlone) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, L".qvp", 0, NULL, 0, KEY_SET_VALUE | InstallerView(),
                                           NULL, &key, NULL));
  const wchar_t other[] = L"OtherApp.\x4E2D";  // a letter 1251 lacks
  RegSetValueExW(key, L"", 0, REG_SZ, (const BYTE*)other, sizeof other);
  const wchar_t ours[] = L"package";  // what an installation of ours writes
  RegSetValueExW(key, L"PerceivedType", 0, REG_SZ, (const BYTE*)ours, sizeof ours);
  RegCloseKey(key);
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, L"qvl\\DefaultIcon", 0, NULL, 0,
                                           KEY_SET_VALUE | InstallerView(), NULL, &key, NULL));
  const wchar_t icon[] = L"%SystemRoot%\\other.dll,1";
  RegSetValueExW(key, L"", 0, REG_EXPAND_SZ, (const BYTE*)icon, sizeof icon);
  RegCloseKey(key);
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, L"qvl\\shell\\open\\command", 0, NULL, 0,
                                           KEY_SET_VALUE | InstallerView(), NULL, &key, NULL));
  const wchar_t earlier[] = L"\"D:\\Elsewhere\\Vantorel.exe\" \"%1\"";
  RegSetValueExW(key, L"", 0, REG_SZ, (const BYTE*)earlier, sizeof earlier);
  RegCloseKey(key);

  std::vector<PreviousValue> before = ReadFileTypeValues(InstallerView());
  ASSERT_EQ(kFileTypeValueCount, before.size());
  std::vector<PreviousValue> others = OtherProgramsValues(before);
  auto find = [&](const char* k, const char* name) -> const PreviousValue* {
    for (const PreviousValue& v : others)
      if (v.key == k && v.name == name) return &v;
    return nullptr;
  };
  const PreviousValue* extension = find(".qvp", "");
  ASSERT_TRUE(extension);
  EXPECT_TRUE(extension->existed);
  EXPECT_EQ(DWORD(REG_SZ), extension->type);
  EXPECT_EQ(std::string((const char*)other, sizeof other), extension->data) << "the registry's own bytes";
  const PreviousValue* iconBefore = find("qvl\\DefaultIcon", "");
  ASSERT_TRUE(iconBefore);
  EXPECT_EQ(DWORD(REG_EXPAND_SZ), iconBefore->type);
  const PreviousValue* type = find(".qvp", "Content Type");
  ASSERT_TRUE(type);
  EXPECT_FALSE(type->existed) << "none: Remove deletes ours";
  EXPECT_FALSE(find(".qvp", "PerceivedType")) << "what we write is not another program's";
  EXPECT_FALSE(find("qvl\\shell\\open\\command", "")) << "an earlier installation's command";
}

// YYYYMMDD, zero-padded: the form Windows reads as a date. Without the
// padding 5 January 2027 would read "202715".
struct DateCase {
  WORD year, month, day;
  const char* text;
};

const DateCase kDateCases[] = {
    {2026, 7, 4, "20260704"},   {2026, 12, 20, "20261220"}, {2026, 1, 31, "20260131"},
    {2026, 10, 1, "20261001"},  {1999, 9, 9, "19990909"},   {2027, 1, 5, "20270105"},
};

TEST(InstallDate, YearMonthDayZeroPadded) {
  for (const DateCase& c : kDateCases) {
    SYSTEMTIME date = {};
    date.wYear = c.year;
    date.wMonth = c.month;
    date.wDay = c.day;
    date.wHour = 23;
    date.wMinute = 59;
    char text[32];
    memset(text, '#', sizeof text);
    FormatInstallDate(date, text);
    EXPECT_STREQ(c.text, text) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ('#', text[strlen(c.text) + 1]) << c.text << ": written past its terminator";
  }
}

}  // namespace
