// Bounded text operations for the path buffers (kPathTextBytes, in
// payload/payload_limits.h). A text that does not fit is cut to what fits
// and the status says so:
//   0                              the whole text fitted
//   STRSAFE_E_INSUFFICIENT_BUFFER  cut (0x8007007A)
//   E_INVALIDARG                   the destination holds no terminated text
#pragma once

#include <windows.h>

#include <cstring>

#ifndef STRSAFE_E_INSUFFICIENT_BUFFER
#define STRSAFE_E_INSUFFICIENT_BUFFER ((HRESULT)0x8007007AL)
#endif

// Shell folder texts (the shortcuts' paths) are joined within 130 wide
// characters: the 260 bytes of a path buffer counted as UTF-16, the limit
// the shortcut paths have always had. Their buffers hold MAX_PATH wide
// characters, of which a join never uses more than the first 130; a folder
// too deep for it makes no shortcut rather than one under a cut name
// (integration/shortcuts.cpp).
const int kWidePathChars = 130;

HRESULT CopyPath(char* destination, const char* source);
HRESULT AppendPath(char* destination, const char* source);
HRESULT AppendPathW(wchar_t* destination, const wchar_t* source);

// "<folder>\<name>" into out (a path buffer; out may be folder itself),
// one backslash between them (none added after one that ends folder; an
// empty folder gives name alone). False, with out empty, when the path
// would not fit: a cut path would name some other file.
bool JoinPath(char* out, const char* folder, const char* name);

// Something, a file or a folder, answers to path.
bool PathExists(const char* path);

// Adds line to the lines that text holds (its buffer has bytes), after a
// line feed unless it is the first: a list for a message, cut where the
// buffer ends.
void AppendLine(char* text, size_t bytes, const char* line);

// path is folder or lies below it, compared as Windows compares names
// (without regard to case), whole parts only: "C:\ProgramData\x" lies within
// "C:\ProgramData", "C:\ProgramDataX" does not. Trailing separators of
// folder do not count; an empty folder contains nothing.
bool PathWithinFolder(const char* path, const char* folder);

// Drops a "\\?\" prefix in place: "\\?\C:\X" becomes "C:\X" and
// "\\?\UNC\server\share\X" becomes "\\server\share\X", the forms the
// installer and every record of an installation use. Returns the number of
// characters dropped.
inline size_t DropLongPathPrefix(char* path) {
  if (std::strncmp(path, "\\\\?\\", 4) != 0) return 0;
  bool share = (path[4] | 0x20) == 'u' && (path[5] | 0x20) == 'n' && (path[6] | 0x20) == 'c' && path[7] == '\\';
  size_t from = share ? 8 : 4, to = share ? 2 : 0;
  std::memmove(path + to, path + from, std::strlen(path + from) + 1);
  return from - to;
}
