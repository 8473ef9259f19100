// The "workpath" file in the install folder records where the work folder is.
// Its whole content is one ANSI text without terminator or line end:
//   - "." followed by the rest of the work folder when the work folder's text
//     begins, byte for byte, with the install folder's text ("." alone when
//     both are equal; no backslash needs to follow the common part);
//   - otherwise the work folder's full path.
// The one place that knows the file's name, where it lies, its text rule and
// how it is written and read: the worker writes it, the folder page reads it
// back in Repair mode, and the demo's application and uninstaller read it
// too. The rule (payload/workpath.cpp) is plain C++, so the host tests build
// it as well; the file itself is written and read in
// payload/workpath_file.cpp, through the 1251 boundary (the path is a 1251
// text, which a stdio stream would read in the system's code page).
#pragma once

#include <cstddef>

#include "payload/payload_limits.h"

// The file's name, directly inside the install folder.
extern const char kWorkpathFileName[];

// Writes the text for installDir/workDir into out (kPathTextBytes bytes).
void MakeWorkpathText(const char* installDir, const char* workDir, char* out);

// Turns a text read from the file back into the work folder (kPathTextBytes
// bytes, cut at kMaxPathChars characters). An empty text gives an empty result.
void ResolveWorkpathText(const char* installDir, const char* text, char* out);

// The work folder for a text as ReadWorkpathText gives it, for a program
// that acts on the folder (the uninstaller deletes what lies in it): false,
// with out empty, when the file was empty, longer than a path, held a zero,
// or would name a folder cut to fit.
bool ResolveStoredWorkpath(const char* installDir, const char* text, size_t storedBytes, char* out);

// "<installDir>\workpath" into out (kPathTextBytes bytes); false, with out
// empty, when it would not fit.
bool WorkpathFilePath(const char* installDir, char* out);

// Creates or empties the file and writes the text for installDir/workDir.
// False when it could not be written whole.
bool WriteWorkpathFile(const char* installDir, const char* workDir);

// Reads the file's text: at most kMaxPathChars bytes into text (terminated),
// *storedBytes (when given) the file's whole length, which may be more than
// was read: ResolveStoredWorkpath needs it to refuse what a reader that
// takes the text as it is (the folder page) does not.
// False, with text empty, when the file is missing or cannot be read.
bool ReadWorkpathText(const char* installDir, char* text, size_t* storedBytes = NULL);
