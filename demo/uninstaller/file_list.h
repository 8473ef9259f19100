// The list of files that an installation writes, made by the build from the
// payload and embedded in Uninstall.exe as RCDATA IDR_FILE_LIST. One line per
// file, LF (a CR before it is tolerated), code page 1251:
//   A<TAB><path>   a file beneath the install folder (container 109)
//   W<TAB><path>   a file beneath the work folder (container 110)
// <path> is relative, with backslashes and no leading backslash.
#pragma once

#include <cstddef>
#include <vector>

#include "integration/removal_plan.h"

typedef RootedPath ListedFile;

// Parses a list. Fails on any line that is not of the form above, or whose
// path could leave its folder (the installation log's rule,
// IsSafeRelativePath): the uninstaller deletes what the list names, so a
// damaged list must stop it rather than be half-used.
bool ParseFileList(const char* text, size_t length, std::vector<ListedFile>* files);

// Reads and parses the list embedded in this program.
bool LoadFileList(std::vector<ListedFile>* files);
