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
// An entry already gone counts as deleted.
bool DeleteUninstallEntry(REGSAM view);

// A folder in its long canonical form (GetLongPathName), so that an 8.3
// spelling ("C:\LONG~ZAT") is the same installation as the long one. Of a
// folder not made yet, the part that exists is given in its long form and
// the rest as it is; a folder whose long form does not fit a path, or
// cannot be read, is given back as it is.
std::string LongFolderForm(const char* folder);
