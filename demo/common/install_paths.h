// Path texts of an installed Vantorel, shared by the application and its
// uninstaller: its folder from the program's own path, and the work folder
// from the "workpath" file. The installer's path texts serve both
// (shell/path_text.h: joins that refuse to cut, since a cut path could name
// some other file and the uninstaller deletes what it names).
#pragma once

#include <cstddef>

#include "payload/payload_limits.h"

// out = everything before the last backslash; empty when there is none.
void ParentFolder(const char* path, char* out);

// Reads "<installDir>\workpath" and turns its text into the work folder
// (a leading dot stands for installDir's text). rawText receives the file's
// text as stored (may be null). False when the file is missing, empty, longer
// than 259 bytes or unreadable; workDir is then empty.
bool ReadWorkFolder(const char* installDir, char* workDir, char* rawText);
