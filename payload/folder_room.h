// Every path the installer builds lives in a 260-byte buffer. A target folder
// so long that the payload's deepest file, the "workpath" file or the
// registry's commands would not fit is refused before anything is created.
#pragma once

#include <windows.h>

// The longest install and work folders (trailing separators not counted)
// that the embedded payload still fits beneath. registry: the install
// folder also goes into the uninstall entry and the file-type commands.
size_t MaxInstallFolderChars(bool registry);
size_t MaxWorkFolderChars();

// True when both folders leave room; otherwise tells the owner which folder
// is too long and by how much, under "Ошибка", and returns false.
bool TargetFoldersFit(HWND owner, const char* installDir, const char* workDir, bool registry);
