// What the Windows test programs (unit tests, end-to-end driver, demo tests,
// benchmarks) use to look at and clean up the prefix: files, folders and
// registry keys.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// The names of the files and folders directly in a folder (no "." and "..");
// empty when it has none or does not exist.
std::vector<std::string> NamesInFolder(const std::string& folder);

// Deletes a folder with everything in it (read-only files too), or a file;
// true when nothing of it is left, also when it never existed.
bool RemoveTree(const std::string& path);

// Every file beneath a folder, as paths relative to it ("docs\\guide.txt");
// empty for an empty or missing folder.
std::vector<std::string> ListFilesBeneath(const std::string& folder);

// Deletes a key and everything beneath it in one registry view
// (KEY_WOW64_64KEY, KEY_WOW64_32KEY or 0); true when it is gone.
bool DeleteKeyTree(HKEY root, const char* path, REGSAM view);
