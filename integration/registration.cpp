#include "integration/registration.h"

#include <shlobj.h>

#include <cstdio>
#include <cstring>

#include "integration/uninstall_entry.h"
#include "shell/path_text.h"
#include "shell/platform_text.h"
#include "shell/state.h"


namespace {

const char kKeyFailedText[] = "Невозможно создать(открыть) ветвь в реестре";
const char kEntryFailedText[] = "Невозможно создать записи  в реестре для корректной работы деинсталлятора";
const char kAssociationFailedText[] = "Невозможно создать записи файлов ассоциаций в реестре";

struct Texts {
  char program[MAX_PATH];
  char quotedProgram[MAX_PATH];
  char openCommand[MAX_PATH];
  char uninstallCommand[MAX_PATH];
  char installDate[32];
  char iconReference[MAX_PATH];
};

void BuildTexts(const char* installDir, Texts* t) {
  CopyPath(t->program, installDir);
  AppendPath(t->program, "\\Vantorel.exe");
  CopyPath(t->quotedProgram, "\"");
  AppendPath(t->quotedProgram, installDir);
  AppendPath(t->quotedProgram, "\\Vantorel.exe\"");
  CopyPath(t->openCommand, t->quotedProgram);
  AppendPath(t->openCommand, " \"%1\"");
  CopyPath(t->uninstallCommand, "\"");
  AppendPath(t->uninstallCommand, installDir);
  AppendPath(t->uninstallCommand, "\\Uninstall.exe\"");
  SYSTEMTIME now;
  GetSystemTime(&now);
  FormatInstallDate(now, t->installDate);
  CopyPath(t->iconReference, t->program);
  AppendPath(t->iconReference, ",0");
}

REGSAM View() {
  return g_is64BitOs ? KEY_WOW64_64KEY : 0;
}

REGSAM Access() {
  return KEY_WRITE | View();
}

bool OpenKey(const HKEY root, const char* path, HKEY* key) {
  return RegCreateKeyEx1251(root, path, REG_OPTION_NON_VOLATILE, Access(), key, NULL) == ERROR_SUCCESS;
}

// Text values keep their terminating zero.
bool SetText(HKEY key, const char* name, const char* text) {
  return RegSetTextValue1251(key, name, text) == ERROR_SUCCESS;
}

bool SetNumber(HKEY key, const char* name, DWORD number) {
  return RegSetNumberValue1251(key, name, number) == ERROR_SUCCESS;
}

bool Fail(const char* text) {
  SetErrorText(text);
  return false;
}

bool WriteUninstallEntry(const Texts& t, uint64_t installedBytes) {
  HKEY key;
  if (!OpenKey(HKEY_LOCAL_MACHINE, kUninstallKeyPath, &key)) return Fail(kKeyFailedText);
  // The first failure stops the values after it.
  bool written = SetText(key, "DisplayIcon", t.quotedProgram) &&
                 SetText(key, "DisplayName", "Орвелстейн Дравенлин") && SetText(key, "DisplayVersion", "1.3") &&
                 SetText(key, "AppVersion", "1.3") && SetText(key, "InstallDate", t.installDate) &&
                 SetText(key, "InstallLocation", g_installDir) && SetNumber(key, "NoModify", 1) &&
                 SetNumber(key, "NoRepair", 1) && SetText(key, "Publisher", "ООО Орвелстейн") &&
                 SetText(key, "UninstallString", t.uninstallCommand) && SetText(key, "Version", "1.3") &&
                 SetNumber(key, kEstimatedSizeValue, EstimatedSizeKilobytes(installedBytes));
  if (written) {
    // These two follow the request, not the outcome: a wanted shortcut that
    // was not made is recorded as an empty text. Their failures are ignored.
    if (g_wantDesktopLink) SetText(key, "TableShortcut", g_desktopLinkPath);
    if (g_wantProgramsLink) SetText(key, "PanelShortcut", g_programsLinkPath);
  }
  RegCloseKey(key);
  return written || Fail(kEntryFailedText);
}

struct TextValue {
  const char* name;
  const char* text;
};

// One file-type key with its text values; every value is tried.
bool WriteClassKey(const char* path, const TextValue* values, int count) {
  HKEY key;
  if (!OpenKey(HKEY_CLASSES_ROOT, path, &key)) return Fail(kKeyFailedText);
  bool written = true;
  for (int i = 0; i < count; ++i)
    if (!SetText(key, values[i].name, values[i].text)) written = false;
  RegCloseKey(key);
  return written || Fail(kAssociationFailedText);
}

LONG DeleteKeyInView(HKEY root, const char* path) {
  return RegDeleteKeyEx1251(root, path, View());
}

bool IsGone(LONG status) {
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

// A key with everything beneath it; a key that is not there counts as gone.
bool DeleteTree(HKEY root, const char* path) {
  HKEY key;
  LONG status = RegOpenKeyEx1251(root, path, 0, KEY_READ | View(), &key);
  if (status != ERROR_SUCCESS) return IsGone(status);
  bool emptied = true;
  char name[MAX_PATH];
  // Each deleted sub-key moves the next one to index 0. A sub-key whose
  // name 1251 cannot hold ends the loop, and the key then stays.
  while (emptied && RegEnumKeyEx1251(key, 0, name, sizeof name) == ERROR_SUCCESS) {
    char child[MAX_PATH];
    CopyPath(child, path);
    AppendPath(child, "\\");
    emptied = AppendPath(child, name) == S_OK && DeleteTree(root, child);
  }
  RegCloseKey(key);
  return emptied && IsGone(DeleteKeyInView(root, path));
}

// A text value into out (MAX_PATH bytes); false when missing, not REG_SZ,
// longer than 259 characters or not a 1251 text. The value may be anything
// a user or another program stored; RegQueryTextValue1251 terminates it.
bool ReadText(HKEY root, const char* path, const char* name, char* out) {
  out[0] = 0;
  HKEY key;
  if (RegOpenKeyEx1251(root, path, 0, KEY_QUERY_VALUE | View(), &key) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  LONG status = RegQueryTextValue1251(key, name, out, MAX_PATH, &type);
  RegCloseKey(key);
  if (status == ERROR_SUCCESS && type == REG_SZ) return true;
  out[0] = 0;
  return false;
}

bool StartsThisProgram(const char* path, const char* openCommand) {
  char command[MAX_PATH];
  return ReadText(HKEY_CLASSES_ROOT, path, "", command) && SameNames1251(command, openCommand);
}

// A recorded shortcut, and the maker's menu folder when it is left empty.
bool DeleteShortcut(const char* link) {
  if (!link[0]) return true;
  bool gone = DeleteFile1251(link) || GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
  char folder[MAX_PATH];
  CopyPath(folder, link);
  char* slash = strrchr(folder, '\\');
  if (slash) {
    *slash = 0;
    const char* name = strrchr(folder, '\\');
    if (name && SameNames1251(name + 1, "Orvelstane")) RemoveDirectory1251(folder);
  }
  return gone;
}

}  // namespace

bool ReadUninstallText(const char* name, char* out) {
  std::string text;
  out[0] = 0;
  if (!ReadEntryPath(name, View(), &text)) return false;
  CopyPath(out, text.c_str());
  return true;
}

bool InstallationRegistered() {
  HKEY key;
  if (RegOpenKeyEx1251(HKEY_LOCAL_MACHINE, kUninstallKeyPath, 0, KEY_QUERY_VALUE | View(), &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

bool RemoveRegistration(const char* installDir) {
  Texts t;
  BuildTexts(installDir, &t);
  char desktopLink[MAX_PATH];
  char programsLink[MAX_PATH];
  ReadUninstallText("TableShortcut", desktopLink);
  ReadUninstallText("PanelShortcut", programsLink);
  bool removed = DeleteShortcut(desktopLink);
  if (!DeleteShortcut(programsLink)) removed = false;
  // Keys that another installation or program has taken over stay theirs.
  if (StartsThisProgram("Applications\\Vantorel.exe\\shell\\open\\command", t.openCommand)) {
    char extension[MAX_PATH];
    if (ReadText(HKEY_CLASSES_ROOT, ".qvp", "", extension) && SameNames1251(extension, "Applications\\Vantorel.exe") &&
        !DeleteTree(HKEY_CLASSES_ROOT, ".qvp"))
      removed = false;
    if (!DeleteTree(HKEY_CLASSES_ROOT, "Applications\\Vantorel.exe")) removed = false;
  }
  if (StartsThisProgram("qvl\\shell\\open\\command", t.openCommand) && !DeleteTree(HKEY_CLASSES_ROOT, "qvl"))
    removed = false;
  if (!DeleteTree(HKEY_LOCAL_MACHINE, kUninstallKeyPath)) removed = false;
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, NULL, NULL);
  return removed;
}

void FormatInstallDate(const SYSTEMTIME& date, char* out) {
  std::sprintf(out, "%04d%02d%02d", date.wYear, date.wMonth, date.wDay);
}

bool RegisterInstallation(uint64_t installedBytes) {
  Texts t;
  BuildTexts(g_installDir, &t);
  bool result = WriteUninstallEntry(t, installedBytes);

  const TextValue extension[] = {
      {"", "Applications\\Vantorel.exe"}, {"Content Type", "application/package"}, {"PerceivedType", "package"}};
  const TextValue openCommand[] = {{"", t.openCommand}};
  const TextValue icon[] = {{"", t.iconReference}};
  if (!WriteClassKey(".qvp", extension, 3)) result = false;
  if (!WriteClassKey(".qvp\\OpenWithList\\Vantorel.exe", NULL, 0)) result = false;
  if (!WriteClassKey("Applications\\Vantorel.exe\\shell\\open\\command", openCommand, 1)) result = false;
  if (!WriteClassKey("qvl\\shell\\open\\command", openCommand, 1)) result = false;
  if (!WriteClassKey("qvl\\DefaultIcon", icon, 1)) result = false;
  // Explorer caches file types; without this the new type shows only after
  // the next logon.
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, NULL, NULL);
  return result;
}
