// A folder the user typed, taken exactly as typed or refused: the rules a
// target folder's text must keep before the installer creates anything
// beneath it, and its canonical form, which every later step uses.
#pragma once

#include <windows.h>

// Room for a refusal's text: a path and a sentence or two.
const size_t kFolderProblemBytes = MAX_PATH + 300;

// Checks typed (the edit's wide text) and writes its canonical 1251 form
// into folder (260 bytes): ".." and "." resolved, slashes and doubled
// separators made single backslashes, a "\\?\" prefix dropped, no trailing
// separator except a drive root's. Refused, with problem (kFolderProblemBytes)
// saying why: text code page 1251 cannot hold exactly, a path that is
// not a drive letter, a colon and a separator, a part ending in a dot or a
// space, a device name or a character Windows forbids as a part, a path too
// long, a folder in or beneath the Windows folder, and a path one of whose
// existing parts is a file. Nothing is created.
bool CanonicalTargetFolder(const wchar_t* typed, char* folder, char* problem);
