/*
 * Writes an installation's uninstall entry and file-type keys, reads parts of them back, and hands
 * their removal to RemoveInstallation. The writing side takes the install folder, the shortcut
 * paths and the registry view from the installer's global state, which must be set before
 * RegisterInstallation runs. ReadFileTypeValues has to run before it as well, since the
 * registration overwrites the values it reads; OtherProgramsValues then filters that snapshot.
 */
#include "integration/registration.h"

#include <shlobj.h>

#include <cstdio>
#include <cstring>

#include "integration/recorded_installation.h"
#include "integration/registry_access.h"
#include "integration/removal.h"
#include "integration/uninstall_entry.h"
#include "shell/path_text.h"
#include "shell/platform_text.h"
#include "shell/state.h"


namespace {

const char kKeyFailedText[] = "Невозможно создать(открыть) ветвь в реестре";
const char kEntryFailedText[] = "Невозможно создать записи  в реестре для корректной работы деинсталлятора";
const char kAssociationFailedText[] = "Невозможно создать записи файлов ассоциаций в реестре";

// Uses the installer's own flag, while NativeRegistryView asks the system. Both must give the same
// view, or the entry written here would not be found by ReadRecordedInstallation.
REGSAM View() {
  return g_is64BitOs ? KEY_WOW64_64KEY : 0;
}

REGSAM Access() {
  return KEY_WRITE | View();
}

bool OpenKey(const HKEY root, const char* path, HKEY* key) {
  // Creates the key or opens an existing one with its other values untouched, which matters for
  // keys shared with other programs. The caller closes the handle on success.
  return RegCreateKeyEx1251(root, path, REG_OPTION_NON_VOLATILE, Access(), key, NULL) == ERROR_SUCCESS;
}

// Text values keep their terminating zero.
bool SetText(HKEY key, const char* name, const char* text) {
  return RegSetTextValue1251(key, name, text) == ERROR_SUCCESS;
}

bool SetNumber(HKEY key, const char* name, DWORD number) {
  return RegSetNumberValue1251(key, name, number) == ERROR_SUCCESS;
}

// Returns false so that callers can end with "written || Fail(text)", where the error text is set
// only if something failed.
bool Fail(const char* text) {
  SetErrorText(text);
  return false;
}

// A text built from the install folder; a text that would not fit (a
// cut text would name another file) fails the value.
bool SetBuiltText(HKEY key, const char* name, bool (*build)(const char*, std::string*)) {
  std::string text;
  // When build fails, SetText is not reached and the value keeps what it held before.
  return build(g_installDir, &text) && SetText(key, name, text.c_str());
}

bool WriteUninstallEntry(uint64_t installedBytes) {
  char installDate[32];
  SYSTEMTIME now;
  // This is UTC, so an installation at 01:30 in a UTC+3 zone is stored with the previous day's
  // date.
  GetSystemTime(&now);
  FormatInstallDate(now, installDate);
  HKEY key;
  if (!OpenKey(HKEY_LOCAL_MACHINE, kUninstallKeyPath, &key)) return Fail(kKeyFailedText);
  // The first failure stops the values after it.
  bool written = SetBuiltText(key, "DisplayIcon", QuotedProgramText) &&
                 SetText(key, "DisplayName", "Орвелстейн Дравенлин") && SetText(key, "DisplayVersion", "1.3") &&
                 SetText(key, "AppVersion", "1.3") && SetText(key, "InstallDate", installDate) &&
                 SetText(key, kInstallLocationValue, g_installDir) && SetNumber(key, "NoModify", 1) &&
                 SetNumber(key, "NoRepair", 1) && SetText(key, "Publisher", "ООО Орвелстейн") &&
                 SetBuiltText(key, "UninstallString", UninstallCommandText) && SetText(key, "Version", "1.3") &&
                 SetNumber(key, kEstimatedSizeValue, EstimatedSizeKilobytes(installedBytes));
  if (written) {
    // These two follow the request, not the outcome: a wanted shortcut that
    // was not made is recorded as an empty text. Their failures are ignored.
    if (g_wantDesktopLink) SetText(key, kDesktopShortcutValue, g_desktopLinkPath);
    if (g_wantProgramsLink) SetText(key, kProgramsShortcutValue, g_programsLinkPath);
  }
  RegCloseKey(key);
  return written || Fail(kEntryFailedText);
}

// One file-type key with our values in it (kFileTypeValues); every value
// is tried.
bool WriteClassKey(const char* path) {
  HKEY key;
  if (!OpenKey(HKEY_CLASSES_ROOT, path, &key)) return Fail(kKeyFailedText);
  bool written = true;
  for (const FileTypeValue& value : kFileTypeValues) {
    // The path selects its rows of the table: ".qvp" gets three values, while the OpenWithList key
    // matches none and succeeds by being created.
    if (!SameRecordText(value.key, path)) continue;
    std::string text;
    if (!OurValueText(value.data, g_installDir, &text) || !SetText(key, value.name, text.c_str())) written = false;
  }
  RegCloseKey(key);
  return written || Fail(kAssociationFailedText);
}

}  // namespace

bool ReadUninstallText(const char* name, char* out) {
  std::string text;
  // Emptied before the read, so that out is a valid empty text when the function returns false.
  out[0] = 0;
  if (!ReadEntryPath(name, View(), &text)) return false;
  CopyPath(out, text.c_str());
  return true;
}

bool InstallationRegistered() {
  HKEY key;
  // Query access is enough to learn that the key exists; whether its InstallLocation still names a
  // real folder is not looked at.
  if (RegOpenKeyEx1251(HKEY_LOCAL_MACHINE, kUninstallKeyPath, 0, KEY_QUERY_VALUE | View(), &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

bool RemoveRegistration(const char* installDir) {
  // The removal of the record's rules, with nothing of the folders planned.
  RecordedInstallation installation;
  // The result is ignored on purpose: false only says that nothing shows an installation in the
  // folder, while the view and the entry read into the struct are still what the removal works
  // from.
  ReadRecordedInstallation(installDir, &installation);
  RemovalReport report;
  RemoveInstallation(installation, RemovalPlan(), "", &report);
  return report.failures.empty();
}

std::vector<PreviousValue> ReadFileTypeValues(REGSAM view) {
  std::vector<PreviousValue> values;
  for (const FileTypeValue& value : kFileTypeValues) {
    PreviousValue before = {true, value.key, value.name, false, 0, std::string()};
    DWORD type = REG_NONE;
    before.existed = ReadValueIn(HKEY_CLASSES_ROOT, value.key, value.name, view, &type, &before.data);
    // A failed read may already have filled in a type, so a missing value is given type 0. It
    // stays in the list, which therefore has one element for each row of kFileTypeValues.
    before.type = before.existed ? type : 0;
    values.push_back(before);
  }
  return values;
}

std::vector<PreviousValue> OtherProgramsValues(const std::vector<PreviousValue>& before) {
  std::vector<PreviousValue> others;
  for (const PreviousValue& value : before) {
    std::string text;
    bool vantorels = false;
    // Key and name together match one row at most. The value is left out only if it existed, is
    // text, can be decoded and has the form we write: a ".qvp" default of
    // "Applications\Vantorel.exe" is dropped, another program's key name is kept. A value that did
    // not exist is kept too, as a record that nothing was there.
    for (const FileTypeValue& ours : kFileTypeValues)
      if (SameRecordText(ours.key, value.key.c_str()) && SameRecordText(ours.name, value.name.c_str()))
        vantorels = value.existed && (value.type == REG_SZ || value.type == REG_EXPAND_SZ) &&
                    TextOfValueData(value.data, &text) && IsVantorelValueText(ours.data, text.c_str());
    if (!vantorels) others.push_back(value);
  }
  return others;
}

void FormatInstallDate(const SYSTEMTIME& date, char* out) {
  // The fields are 16-bit, five digits each at most, so the text never exceeds 15 characters and
  // its terminator.
  std::sprintf(out, "%04d%02d%02d", date.wYear, date.wMonth, date.wDay);
}

bool RegisterInstallation(uint64_t installedBytes) {
  // A failed entry does not stop the keys below, and Explorer is notified whatever the result,
  // since some of the keys may have been written.
  bool result = WriteUninstallEntry(installedBytes);
  for (const char* key : kFileTypeKeys)
    if (!WriteClassKey(key)) result = false;
  // Explorer caches file types; without this the new type shows only after
  // the next logon.
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, NULL, NULL);
  return result;
}
