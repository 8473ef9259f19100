// Scratch folders below C:\ of the prefix for the folder-creation tests,
// named after the test and the process so that runs never meet, and
// removed with everything in them.
#pragma once

#include <string>

// "C:\vantorel_<tag>_<process id>"; not created.
std::string ScratchFolderPath(const char* tag);

// Deletes the folder with its files and subfolders; true when nothing of
// it is left (also when it never existed).
bool RemoveTree(const std::string& path);

bool IsFolder(const std::string& path);
bool IsFile(const std::string& path);
