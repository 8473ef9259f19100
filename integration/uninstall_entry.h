// The uninstall entry as the installer reads it back and Remove deletes it,
// in one registry view (RecordRegistryView), and the form in which the
// entry and the log record folders. Shared by the installer and the demo
// uninstaller.
#pragma once

#include <windows.h>

#include <string>

struct UninstallEntry {
  bool present;                 // the key exists
  std::string installLocation;  // empty when missing or unusable
  std::string tableShortcut;    // the desktop shortcut's path, or empty
  std::string panelShortcut;    // the programs-menu shortcut's path, or empty
};

void ReadUninstallEntry(REGSAM view, UninstallEntry* entry);
// A text value of the entry as a folder or file path: REG_SZ as stored,
// REG_EXPAND_SZ with its variables expanded, as the shell reads it; at most
// 259 characters either way. False when missing, of another type, too long
// or not a 1251 text once expanded.
bool ReadEntryPath(const char* name, REGSAM view, std::string* path);
// An entry already gone counts as deleted.
bool DeleteUninstallEntry(REGSAM view);

// A folder in its long canonical form (GetLongPathName), so that an 8.3
// spelling ("C:\LONG~ZAT") is the same installation as the long one. Of a
// folder not made yet, the part that exists is given in its long form and
// the rest as it is; a folder whose long form does not fit a path, or
// cannot be read, is given back as it is.
std::string LongFolderForm(const char* folder);
