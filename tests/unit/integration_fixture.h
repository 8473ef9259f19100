// Helpers shared by the tests of the shortcuts and the registry entries: the
// installer state as WinMain leaves it, and removal of what a test made in
// the prefix's registry and file system.
#pragma once

#include <windows.h>

#include <string>

// g_is64BitOs from the native processor architecture, as WinMain sets it.
void SetArchitectureAsWinMain();

// The registry view the installer writes to: the 64-bit one on 64-bit
// Windows, the only one otherwise.
REGSAM InstallerView();

// Wine's version setting "winxp" (major version 5).
bool SystemIsXp();

// Deletes a key and everything beneath it in one view; true when it is gone.
bool DeleteKeyTree(HKEY root, const char* path, REGSAM view);

// Deletes a folder and everything in it; true when it is gone.
bool DeleteFolderTree(const std::string& path);

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
