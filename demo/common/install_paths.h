// Path texts of an installed Vantorel, shared by the application and its
// uninstaller: its folder from the program's own path, and the work folder
// from the "workpath" file. The installer's path texts serve both
// (shell/path_text.h: joins that refuse to cut, since a cut path could name
// some other file and the uninstaller deletes what it names).
#pragma once

#include <cstddef>

#include "payload/payload_limits.h"

// out = text. False, with out empty, when the text needs more than 259 chars.
bool CopyPathText(char* out, const char* text);

// out = everything before the last backslash; empty when there is none.
void ParentFolder(const char* path, char* out);

// Case-insensitive comparison of two plain texts (file names, values).
bool SameText(const char* a, const char* b);

// Reads "<installDir>\workpath" and turns its text into the work folder
// (a leading dot stands for installDir's text). rawText receives the file's
// text as stored (may be null). False when the file is missing, empty, longer
// than 259 bytes or unreadable; workDir is then empty.
bool ReadWorkFolder(const char* installDir, char* workDir, char* rawText);
