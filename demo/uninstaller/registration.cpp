#include "demo/uninstaller/registration.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>

#ifndef KEY_WOW64_64KEY
#define KEY_WOW64_64KEY 0x0100
#endif

namespace {

const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantorel";
const char kAppCommandKey[] = "Applications\\Vantorel.exe\\shell\\open\\command";
const char kClassCommandKey[] = "qvl\\shell\\open\\command";
const char kClassIconKey[] = "qvl\\DefaultIcon";

// GetNativeSystemInfo is looked up by name, as the installer does: it is
// missing on the oldest systems, which are 32-bit anyway.
REGSAM RegistryView() {
  static int view = -1;
  if (view < 0) {
    typedef void(WINAPI * NativeInfoFn)(LPSYSTEM_INFO);
    NativeInfoFn nativeInfo = reinterpret_cast<NativeInfoFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetNativeSystemInfo")));
    view = 0;
    if (nativeInfo) {
      SYSTEM_INFO info;
      ZeroMemory(&info, sizeof(info));
      nativeInfo(&info);
      if (info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
          info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64)
        view = KEY_WOW64_64KEY;
    }
  }
  return static_cast<REGSAM>(view);
}

std::string KeyName(HKEY root, const char* path) {
  return std::string(root == HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CLASSES_ROOT\\") + path;
}

// RegDeleteKeyA cannot choose a view; RegDeleteKeyExA can, but exists only on
// 64-bit systems and Vista onwards, so it is looked up by name.
LONG DeleteKeyInView(HKEY root, const char* path) {
  typedef LONG(WINAPI * DeleteKeyExFn)(HKEY, LPCSTR, REGSAM, DWORD);
  DeleteKeyExFn deleteKeyEx = reinterpret_cast<DeleteKeyExFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("advapi32.dll"), "RegDeleteKeyExA")));
  if (RegistryView() != 0 && deleteKeyEx) return deleteKeyEx(root, path, RegistryView(), 0);
  return RegDeleteKeyA(root, path);
}

bool IsGone(LONG status) {
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

// Reads a text value. The stored bytes need not end with a zero, so the text
// is terminated here; a text of 260 bytes or more counts as missing.
bool ReadText(HKEY key, const char* name, char* out) {
  out[0] = 0;
  char buffer[kPathCapacity + 1];
  DWORD type = 0;
  DWORD size = kPathCapacity;
  if (RegQueryValueExA(key, name, NULL, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
    return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  buffer[size] = 0;
  return CopyPathText(out, buffer);
}

bool ReadKeyText(HKEY root, const char* path, const char* name, char* out) {
  out[0] = 0;
  HKEY key;
  if (RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE | RegistryView(), &key) != ERROR_SUCCESS) return false;
  bool read = ReadText(key, name, out);
  RegCloseKey(key);
  return read;
}

void DeleteValue(HKEY root, const char* path, const char* name, TextList* failures) {
  HKEY key;
  LONG status = RegOpenKeyExA(root, path, 0, KEY_SET_VALUE | RegistryView(), &key);
  if (status == ERROR_SUCCESS) {
    status = RegDeleteValueA(key, name);
    RegCloseKey(key);
  }
  if (!IsGone(status)) {
    failures->push_back(KeyName(root, path) + (name[0] ? std::string(" : ") + name : std::string(" : (по умолчанию)")));
  }
}

void DeleteValueIfText(HKEY root, const char* path, const char* name, const char* expected, TextList* failures) {
  char value[kPathCapacity];
  if (ReadKeyText(root, path, name, value) && SameText(value, expected)) DeleteValue(root, path, name, failures);
}

// A key that holds anything this uninstaller did not delete before (a value
// or a sub-key of another program) stays.
void DeleteKeyIfEmpty(HKEY root, const char* path, TextList* failures) {
  HKEY key;
  if (RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | RegistryView(), &key) !=
      ERROR_SUCCESS)
    return;
  DWORD subKeys = 0;
  DWORD values = 0;
  LONG status = RegQueryInfoKeyA(key, NULL, NULL, NULL, &subKeys, NULL, NULL, &values, NULL, NULL, NULL, NULL);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || subKeys != 0 || values != 0) return;
  if (!IsGone(DeleteKeyInView(root, path))) failures->push_back(KeyName(root, path));
}

// Takes the program out of a command: the quoted text, or the text up to the
// first blank when it is not quoted.
bool ProgramOfCommand(const char* command, char* program) {
  program[0] = 0;
  const char* start = command;
  const char* end;
  if (*start == '"') {
    ++start;
    end = std::strchr(start, '"');
    if (!end) return false;
  } else {
    end = std::strchr(start, ' ');
    if (!end) end = start + std::strlen(start);
  }
  size_t length = static_cast<size_t>(end - start);
  if (length == 0 || length >= kPathCapacity) return false;
  std::memcpy(program, start, length);
  program[length] = 0;
  return true;
}

bool IsProgramIn(const char* program, const char* installDir) {
  if (!SameText(FileNamePart(program), "Vantorel.exe")) return false;
  char folder[kPathCapacity];
  ParentFolder(program, folder);
  return SameFolder(folder, installDir);
}

bool DefaultCommandPointsAt(HKEY root, const char* path, const char* installDir) {
  char command[kPathCapacity];
  return ReadKeyText(root, path, "", command) && CommandStartsProgramIn(command, installDir);
}

// "C:\X Y\Vantorel.exe,0": the program before the last comma. Unlike a
// command, an icon reference is not quoted even when the path has blanks.
bool IconPointsAt(HKEY root, const char* path, const char* installDir) {
  char icon[kPathCapacity];
  if (!ReadKeyText(root, path, "", icon)) return false;
  char* comma = std::strrchr(icon, ',');
  if (comma) *comma = 0;
  char* program = icon;
  size_t length = std::strlen(program);
  if (length >= 2 && program[0] == '"' && program[length - 1] == '"') {
    program[length - 1] = 0;
    ++program;
  }
  return IsProgramIn(program, installDir);
}

}  // namespace

bool CommandStartsProgramIn(const char* command, const char* installDir) {
  char program[kPathCapacity];
  return ProgramOfCommand(command, program) && IsProgramIn(program, installDir);
}

void ReadUninstallEntry(UninstallEntry* entry) {
  entry->present = false;
  entry->installLocation[0] = 0;
  entry->tableShortcut[0] = 0;
  entry->panelShortcut[0] = 0;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ | RegistryView(), &key) != ERROR_SUCCESS)
    return;
  entry->present = true;
  ReadText(key, "InstallLocation", entry->installLocation);
  ReadText(key, "TableShortcut", entry->tableShortcut);
  ReadText(key, "PanelShortcut", entry->panelShortcut);
  RegCloseKey(key);
}

void DeleteUninstallEntry(TextList* failures) {
  if (!IsGone(DeleteKeyInView(HKEY_LOCAL_MACHINE, kUninstallKey)))
    failures->push_back(KeyName(HKEY_LOCAL_MACHINE, kUninstallKey));
}

void RemoveFileTypeKeys(const char* installDir, TextList* failures) {
  HKEY root = HKEY_CLASSES_ROOT;

  // ".qvp" names the application key rather than a path, so it goes with
  // that key: only when the application key still starts this installation.
  if (DefaultCommandPointsAt(root, kAppCommandKey, installDir)) {
    DeleteValue(root, kAppCommandKey, "", failures);
    DeleteKeyIfEmpty(root, kAppCommandKey, failures);
    DeleteKeyIfEmpty(root, "Applications\\Vantorel.exe\\shell\\open", failures);
    DeleteKeyIfEmpty(root, "Applications\\Vantorel.exe\\shell", failures);
    DeleteKeyIfEmpty(root, "Applications\\Vantorel.exe", failures);

    DeleteValueIfText(root, ".qvp", "", "Applications\\Vantorel.exe", failures);
    DeleteValueIfText(root, ".qvp", "Content Type", "application/package", failures);
    DeleteValueIfText(root, ".qvp", "PerceivedType", "package", failures);
    DeleteKeyIfEmpty(root, ".qvp\\OpenWithList\\Vantorel.exe", failures);
    DeleteKeyIfEmpty(root, ".qvp\\OpenWithList", failures);
    DeleteKeyIfEmpty(root, ".qvp", failures);
  }

  if (DefaultCommandPointsAt(root, kClassCommandKey, installDir)) {
    DeleteValue(root, kClassCommandKey, "", failures);
    DeleteKeyIfEmpty(root, kClassCommandKey, failures);
    DeleteKeyIfEmpty(root, "qvl\\shell\\open", failures);
    DeleteKeyIfEmpty(root, "qvl\\shell", failures);
    if (IconPointsAt(root, kClassIconKey, installDir)) {
      DeleteValue(root, kClassIconKey, "", failures);
      DeleteKeyIfEmpty(root, kClassIconKey, failures);
    }
    DeleteKeyIfEmpty(root, "qvl", failures);
  }
  // Explorer caches file types, as it does when the installer adds them.
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, NULL, NULL);
}
