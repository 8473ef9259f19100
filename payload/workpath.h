// The "workpath" file in the install folder records where the work folder is.
// Its whole content is one ANSI text without terminator or line end:
//   - "." followed by the rest of the work folder when the work folder's text
//     begins, byte for byte, with the install folder's text ("." alone when
//     both are equal; no backslash needs to follow the common part);
//   - otherwise the work folder's full path.
// Shared by the worker, which writes it, and the folder page, which reads it
// back in Repair mode.
#pragma once

#include <cstddef>

// Writes the text for installDir/workDir into out (capacity 260 bytes).
void MakeWorkpathText(const char* installDir, const char* workDir, char* out);

// Turns a text read from the file back into the work folder (capacity 260
// bytes, cut at 259 characters). An empty text gives an empty result.
void ResolveWorkpathText(const char* installDir, const char* text, char* out);
