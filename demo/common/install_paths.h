// Path texts of an installed Vantorel, shared by the application and its
// uninstaller: bounded joins that refuse to cut (a cut path could name some
// other file, and the uninstaller deletes what it names), comparisons that
// ignore case and trailing backslashes, and the "workpath" file.
#pragma once

#include <cstddef>

#include "payload/payload_limits.h"

// The installer's path buffer: 259 characters and the zero.
const size_t kPathCapacity = kPathTextBytes;

// out = text. False, with out empty, when the text needs more than 259 chars.
bool CopyPathText(char* out, const char* text);

// out = folder + "\" + name (no second backslash when the folder ends with
// one). False, with out empty, when the result would need more than 259.
bool JoinPath(char* out, const char* folder, const char* name);

// The text after the last backslash (the whole text when there is none).
const char* FileNamePart(const char* path);

// out = everything before the last backslash; empty when there is none.
void ParentFolder(const char* path, char* out);

// Removes trailing backslashes, but keeps a drive root's ("C:\").
void StripTrailingBackslashes(char* path);

// Case-insensitive comparison of two folder texts; "C:\A\" and "c:\a" match.
bool SameFolder(const char* a, const char* b);

// Case-insensitive comparison of two plain texts (file names, values).
bool SameText(const char* a, const char* b);

// True when text ends with suffix, ignoring case.
bool EndsWithText(const char* text, const char* suffix);

// Reads "<installDir>\workpath" and turns its text into the work folder
// (a leading dot stands for installDir's text). rawText receives the file's
// text as stored (may be null). False when the file is missing, empty, longer
// than 259 bytes or unreadable; workDir is then empty.
bool ReadWorkFolder(const char* installDir, char* workDir, char* rawText);
