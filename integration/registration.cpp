#include "integration/registration.h"

#include <shlobj.h>

#include <cstdio>

#include "shell/path_text.h"
#include "shell/state.h"

const char kUninstallKeyPath[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantorel";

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

void BuildTexts(Texts* t) {
  CopyPath(t->program, g_installDir);
  AppendPath(t->program, "\\Vantorel.exe");
  CopyPath(t->quotedProgram, "\"");
  AppendPath(t->quotedProgram, g_installDir);
  AppendPath(t->quotedProgram, "\\Vantorel.exe\"");
  CopyPath(t->openCommand, t->quotedProgram);
  AppendPath(t->openCommand, " \"%1\"");
  CopyPath(t->uninstallCommand, "\"");
  AppendPath(t->uninstallCommand, g_installDir);
  AppendPath(t->uninstallCommand, "\\Uninstall.exe\"");
  SYSTEMTIME now;
  GetSystemTime(&now);
  FormatInstallDate(now, t->installDate);
  CopyPath(t->iconReference, t->program);
  AppendPath(t->iconReference, ",0");
}

REGSAM Access() {
  return KEY_WRITE | (g_is64BitOs ? KEY_WOW64_64KEY : 0);
}

bool OpenKey(const HKEY root, const char* path, HKEY* key) {
  return RegCreateKeyExA(root, path, 0, NULL, REG_OPTION_NON_VOLATILE, Access(), NULL, key, NULL) ==
         ERROR_SUCCESS;
}

// Text values keep their terminating zero.
bool SetText(HKEY key, const char* name, const char* text) {
  return RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)text, lstrlenA(text) + 1) == ERROR_SUCCESS;
}

bool SetNumber(HKEY key, const char* name, DWORD number) {
  return RegSetValueExA(key, name, 0, REG_DWORD, (const BYTE*)&number, sizeof(number)) == ERROR_SUCCESS;
}

bool Fail(const char* text) {
  CopyPath(g_errorText, text);
  return false;
}

bool WriteUninstallEntry(const Texts& t) {
  HKEY key;
  if (!OpenKey(HKEY_LOCAL_MACHINE, kUninstallKeyPath, &key)) return Fail(kKeyFailedText);
  // The first failure stops the values after it.
  bool written = SetText(key, "DisplayIcon", t.quotedProgram) &&
                 SetText(key, "DisplayName", "Орвелстейн Дравенлин") && SetText(key, "DisplayVersion", "1.3") &&
                 SetText(key, "AppVersion", "1.3") && SetText(key, "InstallDate", t.installDate) &&
                 SetText(key, "InstallLocation", g_installDir) && SetNumber(key, "NoModify", 1) &&
                 SetNumber(key, "NoRepair", 1) && SetText(key, "Publisher", "ООО Орвелстейн") &&
                 SetText(key, "UninstallString", t.uninstallCommand) && SetText(key, "Version", "1.3");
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

}  // namespace

void FormatInstallDate(const SYSTEMTIME& date, char* out) {
  std::sprintf(out, "%d%d%d", date.wYear, date.wMonth, date.wDay);
}

bool RegisterInstallation() {
  Texts t;
  BuildTexts(&t);
  bool result = WriteUninstallEntry(t);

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
