// The registry side of an installation: the uninstall entry that the
// installer writes under HKEY_LOCAL_MACHINE and the file-type keys under
// HKEY_CLASSES_ROOT. On 64-bit Windows the installer writes them into the
// 64-bit view, so every access here uses that view too.
#pragma once

#include <string>
#include <vector>

#include "demo/common/install_paths.h"

typedef std::vector<std::string> TextList;

struct UninstallEntry {
  bool present;                        // the key exists
  char installLocation[kPathCapacity]; // empty when missing or too long
  char tableShortcut[kPathCapacity];   // the desktop shortcut's path, or empty
  char panelShortcut[kPathCapacity];   // the programs-menu shortcut's path, or empty
};

void ReadUninstallEntry(UninstallEntry* entry);

// Deletes the entry; an entry already gone counts as deleted. On failure the
// key's name is added to failures.
void DeleteUninstallEntry(TextList* failures);

// Removes the file-type keys ".qvp", "Applications\Vantorel.exe" and "qvl"
// as far as they still point at <installDir>\Vantorel.exe: another
// installation, or another program that took the types over, keeps its keys.
// Only values that the installer wrote are deleted, and a key only when it is
// left empty, so entries of other programs beneath these keys stay.
void RemoveFileTypeKeys(const char* installDir, TextList* failures);

// True when a command such as "\"C:\X\Vantorel.exe\" \"%1\"" starts the
// Vantorel.exe of installDir (case and trailing backslashes ignored).
bool CommandStartsProgramIn(const char* command, const char* installDir);
