// Bounded text operations for the 260-byte path buffers. A text that does not
// fit is cut to what fits and the status says so:
//   0                              the whole text fitted
//   STRSAFE_E_INSUFFICIENT_BUFFER  cut (0x8007007A)
//   E_INVALIDARG                   the destination holds no terminated text
#pragma once

#include <windows.h>

#ifndef STRSAFE_E_INSUFFICIENT_BUFFER
#define STRSAFE_E_INSUFFICIENT_BUFFER ((HRESULT)0x8007007AL)
#endif

const int kPathBufferChars = MAX_PATH;
// Shell folder texts are joined within 130 wide characters.
const int kWidePathChars = 130;

HRESULT CopyPath(char* destination, const char* source);
HRESULT AppendPath(char* destination, const char* source);
HRESULT AppendPathW(wchar_t* destination, const wchar_t* source);

// path is folder or lies below it, compared as Windows compares names
// (without regard to case), whole parts only: "C:\ProgramData\x" lies within
// "C:\ProgramData", "C:\ProgramDataX" does not. Trailing separators of
// folder do not count; an empty folder contains nothing.
bool PathWithinFolder(const char* path, const char* folder);

// The system's major version is 6 (Vista) or more.
bool IsVistaOrLater();
